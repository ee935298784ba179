// Visible escapes for control characters; everything else is copied byte for byte.
#include "support/visible_text.hpp"

#include <array>
#include <cstdint>

namespace review {

namespace {

constexpr std::array<char, 16> hex_digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void append_hex(std::string& out, std::uint8_t value) {
  out += hex_digits[value >> 4U];
  out += hex_digits[value & 0x0FU];
}

}  // namespace

std::string visible_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F) || byte >= 0x80) {
      // U+0080..U+009F are C2 80..C2 9F in UTF-8.
      if (byte == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<std::uint8_t>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) {
          out += "\\u00";
          append_hex(out, next);
          // The second byte is already in the escape; without this step it would be copied as a
          // stray byte.
          ++i;
          continue;
        }
      }
      out += static_cast<char>(byte);
    } else if (byte == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      append_hex(out, byte);
    }
  }
  return out;
}

}  // namespace review
