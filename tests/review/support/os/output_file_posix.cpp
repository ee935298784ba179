// POSIX: open with O_CLOEXEC (a tool started at this moment by another test must not inherit the
// descriptor) and O_NOFOLLOW (a link planted at the name in the shared temporary directory is
// refused, not written through), write and open retried on EINTR, close(2) checked.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/eintr.hpp"
#include "base/file_descriptor.hpp"
#include "support/os/directories.hpp"
#include "support/os/output_file.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::expected<void, base::Error> write_output_file(const std::filesystem::path& path,
                                                   std::string_view contents) {
  base::FileDescriptor file(base::retry_on_eintr([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  }));
  if (!file) {
    const int error = errno;
    const std::string operation = "open " + quoted_path(path);
    if (error == ELOOP && path_kind(path) == PathKind::link) {
      return std::unexpected(base::Error{operation, std::string(link_refusal()), error});
    }
    return std::unexpected(base::system_error(operation, error));
  }
  const std::string operation = "write " + quoted_path(path);
  const auto write_some = [&](std::string_view rest) -> std::expected<std::size_t, base::Error> {
    const ssize_t written =
        base::retry_on_eintr([&] { return ::write(file.get(), rest.data(), rest.size()); });
    if (written < 0) return std::unexpected(base::last_system_error(operation));
    return static_cast<std::size_t>(written);
  };
  const std::expected<void, base::Error> written = write_all(contents, write_some, operation);
  const std::expected<void, base::Error> closed = file.close(operation);
  return written ? closed : written;
}

}  // namespace review
