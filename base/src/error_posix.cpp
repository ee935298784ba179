// POSIX: error numbers are errno values; their description is strerror's.
#include <cerrno>
#include <system_error>

#include "base/error.hpp"
#include "base/escape.hpp"

namespace base {

std::string system_error_text(std::int64_t code) {
  // The system category of libstdc++ is strerror_r, which unlike strerror is thread-safe.
  return escape_controls(std::system_category().message(static_cast<int>(code)));
}

Error last_system_error(std::string operation) { return system_error(std::move(operation), errno); }

}  // namespace base
