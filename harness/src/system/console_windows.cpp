// Windows console: WriteConsoleW (UTF-16) when the handle is a console, so that UTF-8 text shows
// whatever the console's code page; WriteFile of the bytes when it is a file or pipe.
#include <windows.h>

#include "base/utf16.hpp"
#include "system/console.hpp"

namespace harness::internal {

// Windows has no SIGPIPE: a write to a pipe without a reader fails by itself.
struct ConsoleWritesScope::State {};

// Leaves state_ null, as there is no signal mask to change or restore.
ConsoleWritesScope::ConsoleWritesScope() = default;

// Defined here and not in the header because unique_ptr can delete a State only where that type is
// complete.
ConsoleWritesScope::~ConsoleWritesScope() = default;

namespace {

DWORD handle_id(Stream stream) {
  return stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

const char* stream_name(Stream stream) {
  return stream == Stream::out ? "write to standard output" : "write to standard error";
}

// Callers pass GetLastError() as the argument, so the code is read before building the message
// could overwrite it.
std::unexpected<base::Error> failure(Stream stream, DWORD code) {
  return std::unexpected(base::system_error(stream_name(stream), code));
}

// The write calls take a 32-bit count while a view's size may be larger, so each call gets at most
// 1,048,576 units: UTF-16 units for a console, bytes otherwise. 2,500,000 bytes are offered as two
// full chunks and one of 402,848, if each is written whole.
constexpr DWORD max_chunk = 1U << 20U;

}  // namespace

std::expected<void, base::Error> write_console(Stream stream, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(handle_id(stream));
  // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE when the
  // call fails; both become an error here.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return failure(stream, ERROR_INVALID_HANDLE);
  }
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, so its result, not the mode, picks the
  // branch.
  if (GetConsoleMode(handle, &mode) != 0) {
    const std::wstring wide = base::to_utf16(bytes);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      const DWORD chunk = rest.size() < max_chunk ? static_cast<DWORD>(rest.size()) : max_chunk;
      DWORD written = 0;
      if (WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) == 0) {
        return failure(stream, GetLastError());
      }
      // A call that succeeds without writing anything would leave the rest unchanged and repeat
      // this loop forever, so it counts as a failure.
      if (written == 0) return failure(stream, ERROR_WRITE_FAULT);
      rest.remove_prefix(written);
    }
    return {};
  }
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() < max_chunk ? static_cast<DWORD>(bytes.size()) : max_chunk;
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) {
      return failure(stream, GetLastError());
    }
    if (written == 0) return failure(stream, ERROR_WRITE_FAULT);
    // Advances by what was really written, so a short write continues with the remaining bytes.
    bytes.remove_prefix(written);
  }
  return {};
}

bool is_terminal(Stream stream) {
  const HANDLE handle = GetStdHandle(handle_id(stream));
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool enable_color_sequences(Stream stream) {
  const HANDLE handle = GetStdHandle(handle_id(stream));
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    return false;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // The flag is added to the current mode so that the console's other output settings stay as they
  // are.
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace harness::internal
