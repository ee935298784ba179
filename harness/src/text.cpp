// Quoting and cutting of UTF-8 text for messages.
#include "text.hpp"

#include <array>

namespace harness::internal {

// Returns the length, 1 to 4, of the well-formed UTF-8 sequence at the front of the bytes, or 0
// when they are empty, cut short or ill-formed. Bytes after that sequence are not looked at.
std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < bytes.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 fall through to 0, since they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
    // surrogate.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs 90 or more to avoid an overlong form, and F4 at most 8F to stay within U+10FFFF.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

void append_hex_byte(std::string& out, unsigned char byte) {
  static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += digits[byte >> 4U];
  out += digits[byte & 0x0FU];
}

void append_hex_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  append_hex_byte(out, byte);
}

std::string quote_text(std::string_view bytes, char quote) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += quote;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      append_hex_escape(out, u);
    } else if (u >= 0x80) {
      // An ill-formed sequence costs one escaped byte, and reading resumes at the very next one,
      // so a valid character after it survives.
      const std::size_t length = utf8_sequence_length(bytes.substr(i));
      if (length == 0) {
        append_hex_escape(out, u);
      } else {
        out.append(bytes.substr(i, length));
        i += length;
        continue;
      }
    } else {
      out += c;
    }
    ++i;
  }
  out += quote;
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[cut] is the first byte dropped; while it is a continuation byte, the cut would split a
  // character. For C3 A9 with max_bytes 1, cut goes from 1 to 0 and the result is empty.
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
  return text.substr(0, cut);
}

}  // namespace harness::internal
