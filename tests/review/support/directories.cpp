// The ancestor-creating directory algorithm; the single attempt is the platform file's.
#include "support/directories.hpp"

namespace review {

std::expected<void, Error> make_directories(const std::filesystem::path& path) {
  DirectoryAttempt attempt = make_one_directory(path);
  if (attempt.result == DirectoryAttempt::Result::made) return {};
  if (attempt.result == DirectoryAttempt::Result::parent_missing) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
      if (auto made = make_directories(parent); !made) return made;
      attempt = make_one_directory(path);
      if (attempt.result == DirectoryAttempt::Result::made) return {};
    }
  }
  // Lost a race to another creator, or the directory was there all along.
  if (is_existing_directory(path)) return {};
  return std::unexpected(std::move(attempt.error));
}

}  // namespace review
