// The ancestor-creating directory algorithm; the single attempt is the platform file's.
#include "support/directories.hpp"

#include "support/quoted_text.hpp"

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
  switch (path_kind(path)) {
    case PathKind::directory:
      return {};
    case PathKind::link:
      return std::unexpected(
          Error{"create directory " + quoted_path(path), std::string(link_refusal()), 0});
    case PathKind::other:
      break;
  }
  return std::unexpected(std::move(attempt.error));
}

}  // namespace review
