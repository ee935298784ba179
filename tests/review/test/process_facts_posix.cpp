// POSIX (Linux): /proc/self/fd lists every open descriptor; a signal leaves no exit code; a
// process descriptor (pidfd) becomes readable when its process ends.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/eintr.hpp"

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

void wait_for_end_of(unsigned long pid) {
  // glibc 2.36 has no pidfd_open of its own.
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (descriptor < 0) {
    if (errno == ESRCH) return;
    throw std::runtime_error("pidfd_open " + std::to_string(pid) + " failed: errno " +
                             std::to_string(errno));
  }
  pollfd ended{.fd = descriptor, .events = POLLIN, .revents = 0};
  const int polled = base::retry_on_eintr([&] { return ::poll(&ended, 1, -1); });
  ::close(descriptor);
  if (polled < 0) throw std::runtime_error("poll on a pidfd failed");
}

}  // namespace review::test
