// The platform-free part of thread naming: shortening a name to the system's limit.
#include "thread_name.hpp"

#include "base/utf8.hpp"

namespace harness::internal {

std::string shorten_thread_name(std::string_view name, std::size_t limit) {
  if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
  return std::string(base::utf8_prefix(name, limit));
}

}  // namespace harness::internal
