// POSIX console: write(2) on descriptors 1 and 2, retried on EINTR and short writes; isatty(3).
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "console.hpp"

namespace harness::internal {
namespace {

int descriptor(Stream stream) { return stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO; }

const char* stream_name(Stream stream) {
  return stream == Stream::out ? "write to standard output" : "write to standard error";
}

}  // namespace

std::expected<void, Error> write_console(Stream stream, std::string_view bytes) {
  const int fd = descriptor(stream);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // Bytes accepted by earlier passes stay written, so a failure can leave the text cut short
      // on the descriptor.
      return std::unexpected(Error{stream_name(stream), std::system_category().message(errno)});
    }
    // After a write of 3 bytes out of 10, the next pass starts at the fourth, so nothing is sent
    // twice or lost.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// isatty gives 0 on an error too, so a closed descriptor counts as no terminal.
bool is_terminal(Stream stream) { return ::isatty(descriptor(stream)) == 1; }

// Terminals here take escape sequences without a mode being switched on first.
bool enable_color_sequences(Stream /*stream*/) { return true; }

}  // namespace harness::internal
