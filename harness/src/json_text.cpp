// Escaping bytes for JSON strings.
#include "json_text.hpp"

#include <array>

#include "text.hpp"

namespace harness::internal {

std::string json_string(std::string_view bytes) {
  static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string out = "\"";
  out.reserve(bytes.size() + 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t length = utf8_sequence_length(bytes.substr(i));
      if (length == 0) {
        // The escape's backslash is itself escaped: the string holds the four characters \xHH.
        out += '\\';
        append_hex_escape(out, u);
        ++i;
      } else {
        out.append(bytes.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\u00";
          out += digits[u >> 4U];
          out += digits[u & 0x0FU];
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

}  // namespace harness::internal
