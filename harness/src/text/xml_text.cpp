// Escaping bytes for XML 1.0.
#include "text/xml_text.hpp"

#include "base/escape.hpp"
#include "base/utf8.hpp"

namespace harness::internal {
namespace {

// U+FFFE and U+FFFF are well-formed UTF-8 but no XML character.
bool is_xml_noncharacter(std::string_view sequence) {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

std::string xml_text(std::string_view bytes, XmlPlace place) {
  const bool attribute = place == XmlPlace::attribute;
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t length = base::utf8_sequence_length(bytes.substr(i));
      const std::string_view sequence = bytes.substr(i, length == 0 ? 1 : length);
      if (length == 0 || is_xml_noncharacter(sequence)) {
        for (const char byte : sequence) {
          base::append_hex_escape(out, static_cast<unsigned char>(byte));
        }
      } else {
        out.append(sequence);
      }
      i += sequence.size();
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':  // also ends "]]>", which content may not hold
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':  // a reader would turn a raw one into a line feed
        out += "&#13;";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          base::append_hex_escape(out, u);
        } else {
          out += c;
        }
    }
    ++i;
  }
  return out;
}

}  // namespace harness::internal
