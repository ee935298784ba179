// POSIX: getenv, whose bytes are the value as it stands.
#include <cstdlib>

#include "base/environment.hpp"

namespace base {

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace base
