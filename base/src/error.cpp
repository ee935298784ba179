// The platform-free part of Error.
#include "base/error.hpp"

namespace base {

std::string Error::message() const { return operation + ": " + description; }

Error system_error(std::string operation, std::int64_t code) {
  return Error{std::move(operation), system_error_text(code), code};
}

}  // namespace base
