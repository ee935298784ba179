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

// Length of the well-formed UTF-8 sequence at the start of the bytes, or 0 when it is ill-formed
// (or when there are no bytes).
std::size_t utf8_sequence_length(std::string_view bytes);

// Appends the byte as two lower-case hex digits.
void append_hex_byte(std::string& out, unsigned char byte);

// Appends the byte as "\xHH" (lower-case hex digits).
void append_hex_escape(std::string& out, unsigned char byte);

// The longest prefix of at most max_bytes bytes that does not end inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace harness::internal
