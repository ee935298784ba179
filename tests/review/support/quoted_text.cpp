// The escaping of outside text for failure messages.
#include "support/quoted_text.hpp"

#include <array>

#include "support/path_text.hpp"

namespace review {

namespace {

// Length of the well-formed UTF-8 sequence at the start of bytes, or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The size test comes first, so a sequence cut off by the end of the input counts as ill-formed
  // and nothing past the end is read.
  const auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < bytes.size() && byte(i) >= low && byte(i) <= high;
  };
  // Needs at least one byte; append_escaped calls this only while input remains.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to 0, as a stray
  // continuation byte does.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    // After 0xED, a second byte above 0x9F would encode a surrogate: ED A0 80 gives 0.
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    // After 0xF4, a second byte above 0x8F would pass U+10FFFF.
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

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
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for controls
    // below 0x20.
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
        // Only one byte is consumed, so decoding resumes at the next: E2 82 41 becomes \xe2\x82A.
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
  // Room for the two quotes; escapes can still make the string grow.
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
