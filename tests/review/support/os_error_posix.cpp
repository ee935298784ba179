// POSIX: error numbers are errno values; their description is strerror's, control characters escaped.
#include <cerrno>
#include <system_error>

#include "support/error.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::string system_error_text(std::int64_t code) {
  // The system category of libstdc++ is strerror_r, which unlike strerror is thread-safe. A
  // translation comes from outside the program and is escaped like any other such text.
  return escape_controls(std::system_category().message(static_cast<int>(code)));
}

Error system_error(std::string operation, std::int64_t code) {
  return Error{std::move(operation), system_error_text(code), code};
}

Error last_system_error(std::string operation) { return system_error(std::move(operation), errno); }

}  // namespace review
