// Windows: error numbers are GetLastError values; their description is FormatMessageW's, in UTF-8
// with control characters escaped.
#include <windows.h>

#include <string>

#include "support/error.hpp"
#include "support/text/quoted_path.hpp"
#include "support/wide_text.hpp"

namespace review {

std::string system_error_text(std::int64_t code) {
  const auto error = static_cast<DWORD>(code);
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  // System messages end in ".\r\n"; the line end does not belong in a one-line failure message.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) return "Windows error " + std::to_string(error);
  // The message comes from outside the program (a message table) and is escaped like any such text.
  return escape_controls(utf8_from_wide(text));
}

Error system_error(std::string operation, std::int64_t code) {
  return Error{std::move(operation), system_error_text(code), code};
}

Error last_system_error(std::string operation) {
  return system_error(std::move(operation), static_cast<std::int64_t>(GetLastError()));
}

}  // namespace review
