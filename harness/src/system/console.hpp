// The process's standard output and standard error, written without buffering and with every
// write checked. One implementation file per platform (console_posix.cpp, console_windows.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "base/error.hpp"

namespace harness::internal {

enum class Stream : std::uint8_t { out, err };

// Writes all of the bytes, or fails with the system's error.
std::expected<void, base::Error> write_console(Stream stream, std::string_view bytes);

// Whether the stream is an interactive terminal (a console window on Windows).
bool is_terminal(Stream stream);

// Makes the terminal act on colour escape sequences; false when it cannot.
bool enable_color_sequences(Stream stream);

// While it lives, the calling thread's console writes change nothing around each write. On POSIX a
// write to a pipe without a reader must fail (EPIPE) instead of raising SIGPIPE, which would end
// the process before it can report; so a write blocks SIGPIPE on its thread and unblocks it again,
// two system calls per line. The scope blocks it once instead, for as long as it lives, and
// threads that the system's thread starter starts from this thread meanwhile start with the mask
// the thread had before (system/threads.hpp), so that only the harness's own writes see the
// change. Scopes nest. On Windows it does nothing.
class ConsoleWritesScope {
 public:
  ConsoleWritesScope();
  ConsoleWritesScope(const ConsoleWritesScope&) = delete;
  ConsoleWritesScope& operator=(const ConsoleWritesScope&) = delete;
  ~ConsoleWritesScope();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace harness::internal
