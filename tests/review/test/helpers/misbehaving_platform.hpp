// What the misbehaving tool needs from the platform beyond binary streams and UTF-8 arguments:
// an end without an orderly exit, and a child of its own that outlives it.
#pragma once

#include <string>
#include <vector>

namespace review::test {

// Ends this process at once, the way an outside killer would: SIGKILL on POSIX,
// TerminateProcess with abrupt_end_code on Windows. Nothing is flushed.
[[noreturn]] void end_abruptly();

// The code that Windows reports for a process ended by end_abruptly (STATUS_CONTROL_C_EXIT).
inline constexpr unsigned long abrupt_end_code = 0xC000013AUL;

// What the background copy's standard streams are: this process's own, or the null device, with
// nothing of this process's own reaching it.
enum class Streams { inherited, null_device };

// Starts this same program with `arguments` in the background and does not wait for it. False
// when it could not start.
bool start_background_copy(const std::string& self, const std::vector<std::string>& arguments,
                           Streams streams);

}  // namespace review::test
