// POSIX: one mkdir with the default mode (the umask applies), and lstat for what is there.
#include <sys/stat.h>

#include <cerrno>

#include "support/directories.hpp"
#include "support/quoted_text.hpp"

namespace review {

DirectoryAttempt make_one_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  return DirectoryAttempt{
      error == ENOENT ? DirectoryAttempt::Result::parent_missing : DirectoryAttempt::Result::failed,
      system_error("create directory " + quoted_path(path), error)};
}

PathKind path_kind(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return PathKind::other;
  if (S_ISLNK(status.st_mode)) return PathKind::link;
  return S_ISDIR(status.st_mode) ? PathKind::directory : PathKind::other;
}

std::string_view link_refusal() { return "it exists as a symbolic link, which is not followed"; }

}  // namespace review
