// POSIX: open with O_CLOEXEC (a tool started at this moment by another test must not inherit the
// descriptor) and O_NOFOLLOW (a link planted at the name in the shared temporary directory is
// refused, not written through), write with EINTR retried, close without a report.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/os/output_file.hpp"
#include "support/os/directories.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::expected<OutputFile, Error> OutputFile::create(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    const std::string operation = "open " + quoted_path(path);
    if (error == ELOOP && path_kind(path) == PathKind::link) {
      return std::unexpected(Error{operation, std::string(link_refusal()), error});
    }
    return std::unexpected(system_error(operation, error));
  }
  return OutputFile(fd, path);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

OutputFile::~OutputFile() {
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::expected<std::size_t, Error> OutputFile::write_some(std::string_view bytes) {
  for (;;) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno != EINTR) return std::unexpected(last_system_error("write " + quoted_path(path_)));
  }
}

}  // namespace review
