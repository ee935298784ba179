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

}  // namespace review::test
