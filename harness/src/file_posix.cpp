// POSIX files: open(2) with O_CLOEXEC so that no tool started by a test inherits them, write(2)
// retried on EINTR and short writes, rename(2), which replaces the target atomically.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "file.hpp"

namespace harness::internal {
namespace {

std::unexpected<Error> failure(std::string doing, int error) {
  return std::unexpected(Error{std::move(doing), std::system_category().message(error)});
}

int open_for_writing(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::expected<void, Error> write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure("write '" + path + "'", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes) {
  const std::string partial = path + ".partial-" + std::to_string(::getpid());
  const int fd = open_for_writing(partial);
  if (fd < 0) return failure("create '" + partial + "'", errno);
  auto written = write_all(fd, bytes, partial);
  // close(2) reports a write that the system could not complete (on NFS, a full quota).
  if (::close(fd) != 0 && written) written = failure("write '" + partial + "'", errno);
  if (written && ::rename(partial.c_str(), path.c_str()) != 0) {
    written = failure("rename '" + partial + "' to '" + path + "'", errno);
  }
  if (!written) ::unlink(partial.c_str());
  return written;
}

std::expected<void, Error> create_empty_file(const std::string& path) {
  const int fd = open_for_writing(path);
  if (fd < 0) return failure("create '" + path + "'", errno);
  if (::close(fd) != 0) return failure("create '" + path + "'", errno);
  return {};
}

std::expected<void, Error> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("remove '" + path + "'", errno);
  return {};
}

}  // namespace harness::internal
