// The C-style and the JSON escape forms.
#include "base/escape.hpp"

#include "base/utf8.hpp"

namespace base {

// High half first and always two digits, so the byte 0x05 gives "05" and what follows it cannot be
// read as part of the number.
void append_hex_byte(std::string& out, unsigned char byte) {
  out += hex_digits[byte >> 4U];
  out += hex_digits[byte & 0x0FU];
}

void append_hex_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  append_hex_byte(out, byte);
}

namespace {

// "\u00HH" for a code point below U+0100.
void append_unicode_escape(std::string& out, unsigned char code) {
  out += "\\u00";
  append_hex_byte(out, code);
}

bool is_c0_or_del(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

// The quote test comes first, and it doubles a backslash only when a quote character is set; with
// a NUL quote, a backslash passes unchanged. Bytes from 0x80 up are taken as whole UTF-8
// sequences.
void append_c_escaped(std::string& out, std::string_view bytes, const CEscapes& form) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (form.quote != '\0' && (c == form.quote || c == '\\')) {
      out += '\\';
      out += c;
    } else if ((c == '\n' || c == '\t') && form.keep_line_feed_and_tab) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (is_c0_or_del(u)) {
      append_hex_escape(out, u);
    } else if (u >= 0x80) {
      const std::size_t length = utf8_sequence_length(bytes.substr(i));
      // A length of 0 means that no valid sequence starts here. Only this one byte is escaped, and
      // the loop tries again at the next, so a broken sequence never swallows the text after it.
      if (length == 0) {
        append_hex_escape(out, u);
      } else if (form.escape_c1 && starts_with_c1_control(bytes.substr(i))) {
        append_unicode_escape(out, static_cast<unsigned char>(bytes[i + 1]));
        i += length;
        continue;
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

std::string quote_text(std::string_view bytes, char quote) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += quote;
  append_c_escaped(out, bytes, CEscapes{.quote = quote});
  out += quote;
  return out;
}

std::string escape_controls(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_c_escaped(out, bytes, CEscapes{});
  return out;
}

void append_json_string(std::string& out, std::string_view bytes, const JsonEscapes& form) {
  out.reserve(out.size() + bytes.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t length = utf8_sequence_length(bytes.substr(i));
      if (length == 0) {
        // JSON has no \x escape, so the backslash is itself escaped: the byte 0x80 is written as
        // \\x80, which a parser reads back as the visible text \x80.
        out += '\\';
        append_hex_escape(out, u);
        ++i;
      } else {
        if (form.escape_c1 && starts_with_c1_control(bytes.substr(i))) {
          append_unicode_escape(out, static_cast<unsigned char>(bytes[i + 1]));
        } else {
          out.append(bytes.substr(i, length));
        }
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
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // JSON forbids raw control characters below 0x20; DEL is allowed but escaped all the same.
        if (is_c0_or_del(u)) {
          append_unicode_escape(out, u);
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace base
