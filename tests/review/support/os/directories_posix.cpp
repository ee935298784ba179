// POSIX: one mkdir with the default mode (the umask applies), and lstat for what is there and
// whose it is.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/os/directories.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

DirectoryAttempt make_one_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  // Saved first, because building the message may change errno.
  const int error = errno;
  // An existing name gives EEXIST and so failed; make_path then asks existing_path whether what
  // stands there will do.
  return DirectoryAttempt{
      error == ENOENT ? DirectoryAttempt::Result::parent_missing : DirectoryAttempt::Result::failed,
      base::system_error("create directory " + quoted_path(path), error)};
}

namespace {

PathKind kind_of(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return PathKind::link;
  return S_ISDIR(status.st_mode) ? PathKind::directory : PathKind::other;
}

// The permission bits as chmod takes them, e.g. "0777" or "1777".
std::string mode_text(mode_t mode) {
  std::string text;
  // Takes one octal digit per step, highest first: 01777 gives 1, 7, 7, 7 at shifts 9, 6, 3, 0.
  for (int shift = 9; shift >= 0; shift -= 3) {
    text += static_cast<char>('0' + ((mode >> static_cast<unsigned>(shift)) & 7U));
  }
  return text;
}

}  // namespace

PathKind path_kind(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return PathKind::other;
  return kind_of(status);
}

ExistingPath existing_path(const std::filesystem::path& path) {
  struct stat status {};
  // The default kind, other, makes make_path return the error from mkdir.
  if (::lstat(path.c_str(), &status) != 0) return {};
  ExistingPath existing{kind_of(status), std::nullopt};
  if (existing.kind != PathKind::directory) return existing;
  // Ownership is tested first, so another user's directory gets this description even when its
  // mode is open too.
  if (status.st_uid != ::geteuid()) {
    existing.not_own = "it exists as a directory owned by another user (uid " +
                       std::to_string(status.st_uid) + "), which is not taken over";
  } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // The mask drops the file type bits, so 041777 prints as 1777; the sticky bit does not excuse
    // a writable directory.
    existing.not_own = "it exists as a directory that other users can write to (mode " +
                       mode_text(status.st_mode & 07777) + "), which is not taken over";
  }
  return existing;
}

}  // namespace review
