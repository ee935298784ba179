// POSIX: closing an owned descriptor.
#include <unistd.h>

#include "base/file_descriptor.hpp"

namespace base {

// Not retried on EINTR: on Linux the descriptor is released whatever close reports, and a second
// close could take one that another thread has just opened.
void FileDescriptor::reset(int fd) noexcept {
  if (fd_ >= 0) static_cast<void>(::close(fd_));
  fd_ = fd;
}

std::expected<void, Error> FileDescriptor::close(std::string operation) {
  const int fd = release();
  if (fd < 0 || ::close(fd) == 0) return {};
  return std::unexpected(last_system_error(std::move(operation)));
}

}  // namespace base
