// Windows only: UTF-8 to UTF-16 and back, for the wide-character system calls.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace base {

// Ill-formed UTF-16 (a lone surrogate) becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view text);

// Fails on text that is not valid UTF-8, which a wide call could not carry unchanged: the error
// says why ("text is not valid UTF-8", "text too long").
std::expected<std::wstring, std::string> to_utf16_exact(std::string_view text);

}  // namespace base
