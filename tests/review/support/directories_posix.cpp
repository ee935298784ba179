// POSIX: one mkdir with the default mode (the umask applies), and stat for the existence test.
#include <sys/stat.h>

#include <cerrno>

#include "support/directories.hpp"
#include "support/path_text.hpp"

namespace review {

DirectoryAttempt make_one_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  return DirectoryAttempt{
      error == ENOENT ? DirectoryAttempt::Result::parent_missing : DirectoryAttempt::Result::failed,
      system_error("create directory '" + path_to_utf8(path) + "'", error)};
}

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace review
