// Windows-only helpers for the *_windows.cpp files: UTF-16 <-> UTF-8 and the system's text for
// an error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace harness::internal {

// Ill-formed UTF-16 (a lone surrogate) becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view text);

// The system's description of the error code, without the line break Windows appends.
std::string windows_error_text(DWORD code);

}  // namespace harness::internal
