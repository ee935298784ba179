// POSIX (Linux): /proc/self/fd lists every open descriptor; a signal leaves no exit code.
#include <csignal>
#include <filesystem>

#include "process_facts.hpp"

namespace review::test {

std::size_t open_handle_count() {
  // The iterator's own descriptor is counted too, the same on every call.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

std::optional<std::int32_t> exit_code_after_abrupt_end() { return std::nullopt; }

EndedStatus status_after_deadline(bool took_the_request) {
  return {std::nullopt, took_the_request ? SIGTERM : SIGKILL};
}

}  // namespace review::test
