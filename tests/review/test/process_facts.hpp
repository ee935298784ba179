// Facts about processes that the robustness tests read and that differ by platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace review::test {

// How many descriptors (POSIX: entries of /proc/self/fd) or handles (Windows:
// GetProcessHandleCount) this process holds open now.
std::size_t open_handle_count();

// The exit code that run_tool reports for a tool ended by the misbehaving tool's end_abruptly:
// none on POSIX (killed by a signal), the code given to TerminateProcess on Windows.
std::optional<std::int32_t> exit_code_after_abrupt_end();

// How a tool that run_tool ended at a deadline ends. POSIX: with no exit code, by SIGTERM when it
// took the request and by SIGKILL when it ignored it and was forced after the grace. Windows: its
// job is terminated with exit code 1 at once, there being no request that a console tool could
// ignore; no signal.
struct EndedStatus {
  std::optional<std::int32_t> exit_code;
  std::optional<int> termination_signal;
};
EndedStatus status_after_deadline(bool took_the_request);

// Returns once the process `pid` has ended (POSIX: also while it waits to be reaped), however long
// that takes; at once when there is no such process.
void wait_for_end_of(unsigned long pid);

}  // namespace review::test
