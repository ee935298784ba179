// Byte-level text helpers for messages: quoting arbitrary bytes so that they stay on one line and
// stay valid UTF-8, and cutting UTF-8 text without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harness::internal {

// The bytes between the quote characters, with the quote, the backslash and control characters
// escaped C-style and each byte of an ill-formed UTF-8 sequence shown as \xHH.
std::string quote_text(std::string_view bytes, char quote);

// The longest prefix of at most max_bytes bytes that does not end inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace harness::internal
