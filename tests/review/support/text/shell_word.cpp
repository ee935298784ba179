// POSIX shell quoting in three strengths: none, single quotes, and $'...' with escapes.
#include "support/text/shell_word.hpp"

#include <algorithm>
#include <cstdint>

#include "base/utf8.hpp"

namespace review {

namespace {

bool plain(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte >= 0x80) return false;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

// The length of the UTF-8 sequence at the start that may stand in quotes as it is, or 0 for a
// control character, DEL, a C1 control or a byte that does not begin a well-formed sequence.
std::size_t printable_length(std::string_view bytes) {
  const auto byte = static_cast<std::uint8_t>(bytes[0]);
  if (byte < 0x20 || byte == 0x7F) return 0;
  if (base::starts_with_c1_control(bytes)) return 0;
  return base::utf8_sequence_length(bytes);
}

bool printable(std::string_view word) {
  while (!word.empty()) {
    const std::size_t length = printable_length(word);
    if (length == 0) return false;
    word.remove_prefix(length);
  }
  return true;
}

std::string single_quoted(std::string_view word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string dollar_quoted(std::string_view word) {
  std::string out = "$'";
  while (!word.empty()) {
    const std::size_t length = printable_length(word);
    if (length > 0) {
      for (const char c : word.substr(0, length)) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
      }
      word.remove_prefix(length);
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(word[0]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else {
      // Always three octal digits: a following digit can then never be read as part of it,
      // which the shorter \xHH form does not promise everywhere.
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6U));
      out += static_cast<char>('0' + ((byte >> 3U) & 7U));
      out += static_cast<char>('0' + (byte & 7U));
    }
    word.remove_prefix(1);
  }
  out += '\'';
  return out;
}

}  // namespace

std::string posix_shell_word(std::string_view word) {
  if (!word.empty() && std::ranges::all_of(word, plain)) return std::string(word);
  if (printable(word)) return single_quoted(word);
  return dollar_quoted(word);
}

}  // namespace review
