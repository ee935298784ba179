// The escaping of outside text for failure messages.
#include "support/text/quoted_path.hpp"

#include <array>

#include "support/text/path_text.hpp"
#include "support/utf8_lossy.hpp"

namespace review {

namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
  static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\x";
  out += digits[byte >> 4U];
  out += digits[byte & 0x0FU];
}

void append_escaped(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      append_hex_escape(out, u);
    } else if (u >= 0x80) {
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
}

}  // namespace

std::string quoted_path(const std::filesystem::path& path) {
  const std::string text = path_to_utf8(path);
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  append_escaped(out, text);
  out += '\'';
  return out;
}

std::string escape_controls(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_escaped(out, bytes);
  return out;
}

}  // namespace review
