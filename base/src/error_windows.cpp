// Windows: error numbers are GetLastError values; their description is FormatMessageW's, in UTF-8.
#include <windows.h>

#include <string>

#include "base/error.hpp"
#include "base/escape.hpp"
#include "base/utf16.hpp"

namespace base {

std::string system_error_text(std::int64_t code) {
  const auto error = static_cast<DWORD>(code);
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  // System messages end in ".\r\n"; the line end does not belong in a one-line message.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) return "Windows error " + std::to_string(error);
  return escape_controls(to_utf8(text));
}

Error last_system_error(std::string operation) {
  return system_error(std::move(operation), static_cast<std::int64_t>(GetLastError()));
}

}  // namespace base
