// POSIX thread names through pthread_setname_np; Linux keeps 15 bytes plus the terminating NUL.
#include <pthread.h>

#include <array>

#include "system/threads.hpp"

namespace harness::internal {

std::size_t thread_name_limit() { return 15; }

void set_current_thread_name(std::string_view name) {
  const std::string short_name = shorten_thread_name(name, thread_name_limit());
  if (short_name.empty()) return;
  ::pthread_setname_np(::pthread_self(), short_name.c_str());
}

std::optional<std::string> current_thread_name() {
  std::array<char, 64> buffer{};
  if (::pthread_getname_np(::pthread_self(), buffer.data(), buffer.size()) != 0) {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

}  // namespace harness::internal
