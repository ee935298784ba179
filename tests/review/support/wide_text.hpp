// Windows only: UTF-8 to UTF-16 and back, for the wide-character system calls.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace review {

// Fails on text that is not valid UTF-8 (a wide call could not carry it unchanged).
std::expected<std::wstring, std::string> wide_from_utf8(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

}  // namespace review
