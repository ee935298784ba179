// The escape forms that put text from anywhere into a message or a report: any bytes in, one line
// of valid UTF-8 out, with nothing that a terminal would act on. Each form is one function; what
// its users differ in is a parameter.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Lower-case hexadecimal digits, for every escape that writes a byte or a code point in hex.
inline constexpr std::string_view hex_digits = "0123456789abcdef";

// Appends the byte as two lower-case hex digits.
void append_hex_byte(std::string& out, unsigned char byte);

// Appends the byte as "\xHH".
void append_hex_escape(std::string& out, unsigned char byte);

// The C-style form of messages: \n, \r and \t; \xHH for the other C0 controls, DEL, and each byte
// of an ill-formed UTF-8 sequence; well-formed UTF-8 as it stands.
struct CEscapes {
  // This character and the backslash are escaped with a backslash; with '\0' neither is, so that
  // a plain message (and every Windows path) reads as it is.
  char quote = '\0';
  // Line feed and tab as they are, for text shown over several lines.
  bool keep_line_feed_and_tab = false;
  // The C1 controls (U+0080 to U+009F) as \u00HH instead of as they stand.
  bool escape_c1 = false;
};
void append_c_escaped(std::string& out, std::string_view bytes, const CEscapes& form);

// The bytes between two quote characters, `quote` and the backslash escaped: "say \"hi\"".
std::string quote_text(std::string_view bytes, char quote);

// The bytes in the C-style form with nothing quoted, for text that stands alone, such as a
// system's description of an error.
std::string escape_controls(std::string_view bytes);

// The JSON form: a string literal, quotes included, that a strict reader takes whatever the bytes
// are. The quote, the backslash, \n, \r and \t are escaped as JSON writes them, the other C0
// controls and DEL as \u00HH; a byte that is not part of well-formed UTF-8 becomes the visible
// text \xHH (its backslash escaped in the literal).
struct JsonEscapes {
  // The C1 controls (U+0080 to U+009F) as \u00HH instead of as they stand.
  bool escape_c1 = false;
};
void append_json_string(std::string& out, std::string_view bytes, const JsonEscapes& form = {});

}  // namespace base
