// Windows: GetEnvironmentVariableW, turned into UTF-8.
#include <windows.h>

#include "base/environment.hpp"
#include "base/utf16.hpp"

namespace base {

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = to_utf16(name);
  // The first call gives the size with the terminating NUL (1 for a variable set to the empty
  // text), or 0 when the variable is not set.
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (length >= needed) return std::nullopt;  // it changed in between; it is read once
  value.resize(length);
  return to_utf8(value);
}

}  // namespace base
