// The ancestor-creating directory algorithm; the single attempt is the platform file's.
#include "base/files.hpp"
#include "support/os/directories.hpp"

#include "support/text/quoted_path.hpp"

namespace review {
namespace {

// `own`: a directory that was already at `path` itself must be this user's alone.
std::expected<void, base::Error> make_path(const std::filesystem::path& path, bool own) {
  DirectoryAttempt attempt = make_one_directory(path);
  // Made by this call: no one else had it first, whatever the umask left of its mode.
  if (attempt.result == DirectoryAttempt::Result::made) return {};
  if (attempt.result == DirectoryAttempt::Result::parent_missing) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
      if (auto made = make_path(parent, false); !made) return made;
      attempt = make_one_directory(path);
      if (attempt.result == DirectoryAttempt::Result::made) return {};
    }
  }
  // Lost a race to another creator, or the directory was there all along.
  const ExistingPath existing = existing_path(path);
  switch (existing.kind) {
    case PathKind::directory:
      if (own && existing.not_own) {
        return std::unexpected(
            base::Error{"create directory " + quoted_path(path), *existing.not_own, 0});
      }
      return {};
    case PathKind::link:
      return std::unexpected(base::Error{"create directory " + quoted_path(path),
                                         std::string(base::link_refusal()), 0});
    case PathKind::other:
      break;
  }
  return std::unexpected(std::move(attempt.error));
}

}  // namespace

std::expected<void, base::Error> make_directories(const std::filesystem::path& path) {
  return make_path(path, false);
}

std::expected<void, base::Error> make_own_directory(const std::filesystem::path& path) {
  return make_path(path, true);
}

}  // namespace review
