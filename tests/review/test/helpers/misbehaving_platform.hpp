// What the misbehaving tool needs from the platform beyond binary streams and UTF-8 arguments:
// an end without an orderly exit. (The child of its own that outlives it is started through the
// tests' launcher, testing/child_process.hpp.)
#pragma once

namespace review::test {

// Ends this process at once, the way an outside killer would: SIGKILL on POSIX,
// TerminateProcess with abrupt_end_code on Windows. Nothing is flushed.
[[noreturn]] void end_abruptly();

// This process's id, as the system gives it.
unsigned long process_id();

// The code that Windows reports for a process ended by end_abruptly (STATUS_CONTROL_C_EXIT).
inline constexpr unsigned long abrupt_end_code = 0xC000013AUL;

}  // namespace review::test
