// Fuzz target for stdout_text: whatever the tool printed, the text is valid UTF-8, valid input
// comes back unchanged, and the decoding agrees with a reference decoder kept as plain as it can
// be: the table of well-formed byte sequences, tried row by row at every position. The search over
// the decoding as it is made, in one piece or several, finds what the whole decoding holds.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/process/tool_run.hpp"
#include "utf8_valid.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  __builtin_trap();
}

struct ByteRange {
  std::uint8_t low;
  std::uint8_t high;
};

// The well-formed UTF-8 byte sequences of the Unicode Standard (table 3-7), one row each.
struct Row {
  std::size_t length;
  std::array<ByteRange, 4> bytes;
};

constexpr std::array<Row, 9> well_formed{{
    {1, {{{0x00, 0x7F}}}},
    {2, {{{0xC2, 0xDF}, {0x80, 0xBF}}}},
    {3, {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}}},
    {3, {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {3, {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}}},
    {3, {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {4, {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}}},
}};

// How many bytes at the start of `rest` match the row.
std::size_t matched(const Row& row, std::string_view rest) {
  std::size_t n = 0;
  while (n < row.length && n < rest.size()) {
    const auto byte = static_cast<std::uint8_t>(rest[n]);
    if (byte < row.bytes[n].low || byte > row.bytes[n].high) break;
    ++n;
  }
  return n;
}

// A whole row copies its bytes; otherwise the longest prefix that some row matches (the maximal
// subpart), or else the single byte, becomes one U+FFFD.
std::string reference_decode(std::string_view bytes) {
  std::string text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    std::size_t longest_prefix = 1;
    std::size_t whole = 0;
    for (const Row& row : well_formed) {
      const std::size_t n = matched(row, rest);
      if (n == row.length) whole = n;
      longest_prefix = std::max(longest_prefix, n);
    }
    if (whole > 0) {
      text.append(rest.substr(0, whole));
      i += whole;
    } else {
      text.append("\xEF\xBF\xBD");
      i += longest_prefix;
    }
  }
  return text;
}

std::string decoded(std::string_view bytes) {
  review::ToolRun run;
  run.stdout_bytes = review::Bytes(bytes);
  // Standard error is captured too, but stdout_text must not read it.
  run.stderr_bytes = review::Bytes("\xFF stderr");
  return std::string(review::stdout_text(run).view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = decoded(bytes);
  if (!fuzz::is_valid_utf8(text)) broken("output is not valid UTF-8");
  if (fuzz::is_valid_utf8(bytes) && text != bytes) broken("valid input changed");
  if (text != reference_decode(bytes)) broken("disagrees with the reference decoder");
  // Each input byte yields at most one replacement of three bytes.
  if (text.size() > 3 * bytes.size()) broken("output longer than three bytes per input byte");
  if (decoded(text) != text) broken("decoding the text again changes it");
  // Parts taken from the decoding (which the search must find) and from the bytes themselves.
  const std::string_view source = text;
  const std::string_view parts[] = {source.substr(size % 7, 5), source.substr(source.size() / 2, 3),
                                    bytes.substr(size / 3, 4),
                                    source.substr(source.size() > 6 ? source.size() - 6 : 0)};
  for (unsigned pieces = 1; pieces <= 4; ++pieces) {
    const std::vector<bool> found = review::decoding_contains_each(bytes, parts, pieces);
    for (std::size_t k = 0; k < std::size(parts); ++k) {
      if (found[k] != text.contains(parts[k])) broken("the search disagrees with the decoding");
    }
  }
  return 0;
}
