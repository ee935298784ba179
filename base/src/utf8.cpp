// The well-formed sequences of the Unicode Standard (table 3-7); at an ill-formed position the
// longest prefix of a well-formed sequence, or else the single byte, becomes one U+FFFD.
//
// Captured output runs to hundreds of megabytes, so the scans are written for speed: ASCII is
// checked sixteen bytes at a time, valid text is copied in whole runs, and a run of bytes that are
// ill-formed wherever they stand becomes its replacements without a branch per byte.
#include "base/utf8.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "utf8_wide.hpp"

namespace base {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

static_assert(std::endian::native == std::endian::little, "a sequence is checked as a little-endian word");

struct LeadRule {
  std::uint8_t length;      // of the whole sequence; 0 for a byte that cannot start one
  std::uint8_t second_min;  // range of the second byte; later bytes are always 80..BF
  std::uint8_t second_max;
  // The third and fourth bytes' top two bits, as the sequence's first four bytes read as one
  // little-endian word: which bits to look at, and what they must be.
  std::uint32_t later_mask = 0;
  std::uint32_t later_bits = 0;
};

constexpr LeadRule rule_for(std::uint8_t lead) {
  constexpr std::uint32_t third = 0x00C00000u;
  constexpr std::uint32_t third_and_fourth = 0xC0C00000u;
  constexpr std::uint32_t continuations = 0x80808080u;
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF, third, third & continuations};  // no overlong forms
  if (lead == 0xED) return {3, 0x80, 0x9F, third, third & continuations};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF, third, third & continuations};
  if (lead == 0xF0) {
    return {4, 0x90, 0xBF, third_and_fourth, third_and_fourth & continuations};  // no overlong forms
  }
  if (lead >= 0xF1 && lead <= 0xF3) {
    return {4, 0x80, 0xBF, third_and_fourth, third_and_fourth & continuations};
  }
  if (lead == 0xF4) {
    return {4, 0x80, 0x8F, third_and_fourth, third_and_fourth & continuations};  // to U+10FFFF
  }
  return {0, 1, 0};  // an empty range: no second byte fits
}

constexpr std::array<LeadRule, 256> lead_rules = [] {
  std::array<LeadRule, 256> rules{};
  for (std::size_t b = 0; b < rules.size(); ++b) rules[b] = rule_for(static_cast<std::uint8_t>(b));
  return rules;
}();

std::uint8_t byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// How many bytes from the lead at `i` on belong to a well-formed sequence under its rule (a
// non-lead counts as 1, the single byte that is replaced).
std::size_t good_prefix(std::string_view bytes, std::size_t i, const LeadRule& rule) {
  std::size_t good = 1;
  while (good < rule.length && i + good < bytes.size()) {
    const std::uint8_t next = byte_at(bytes, i + good);
    const std::uint8_t min = good == 1 ? rule.second_min : std::uint8_t{0x80};
    const std::uint8_t max = good == 1 ? rule.second_max : std::uint8_t{0xBF};
    if (next < min || next > max) break;
    ++good;
  }
  return good;
}

// Whether the four bytes at `p`, the first a lead under `rule`, begin with its whole sequence:
// one word read and compared, no loop over the bytes.
bool whole_sequence_at(const char* p, const LeadRule& rule) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint32_t second = (word >> 8) & 0xFFu;
  return second >= rule.second_min && second <= rule.second_max &&
         (word & rule.later_mask) == rule.later_bits;
}

// The first byte at or after `i` that is not ASCII, or the end.
std::size_t ascii_end(std::string_view bytes, std::size_t i) {
  constexpr std::uint64_t highs = 0x8080808080808080u;
  const char* const data = bytes.data();
  while (bytes.size() - i >= 16) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, data + i, 8);
    std::memcpy(&b, data + i + 8, 8);
    if (((a | b) & highs) != 0) break;
    i += 16;
  }
  while (i < bytes.size() && byte_at(bytes, i) < 0x80) ++i;
  return i;
}

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0U) == 0x80U; }

// Ill-formed wherever it stands: a continuation byte (no lead before it can make it well-formed
// once the decoding stands at it), C0, C1 and F5 to FF.
bool is_never_well_formed(std::uint8_t byte) { return lead_rules[byte].length == 0; }

// `count` replacements, eight at a time (24 bytes, a whole number of them) where they fit.
char* write_replacements(char* out, std::size_t count) {
  constexpr std::array<char, 24> eight = [] {
    std::array<char, 24> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = replacement[i % 3];
    return bytes;
  }();
  for (; count >= 8; count -= 8, out += eight.size()) std::memcpy(out, eight.data(), eight.size());
  for (; count > 0; --count, out += 3) std::memcpy(out, replacement.data(), 3);
  return out;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const LeadRule& rule = lead_rules[byte_at(bytes, 0)];
  if (rule.length == 0) return 0;
  return good_prefix(bytes, 0, rule) == rule.length ? rule.length : 0;
}

std::size_t utf8_valid_prefix(std::string_view bytes) {
  std::size_t i = 0;
  // Up to here the byte-wise check goes on before the wide one is tried again: after the wide
  // check met an ill-formed sequence in a block, the byte-wise one finds where it begins.
  std::size_t bytewise_to = 0;
  for (;;) {
    i = ascii_end(bytes, i);
    if (i == bytes.size()) return i;
    const LeadRule& rule = lead_rules[byte_at(bytes, i)];
    if (bytes.size() - i >= 4) {
      if (!whole_sequence_at(bytes.data() + i, rule)) return i;
    } else if (rule.length == 0 || good_prefix(bytes, i, rule) != rule.length) {
      return i;
    }
    // Text beyond ASCII goes on at a byte a cycle here, so a long stretch of it is left to the
    // wide check, which begins at this well-formed sequence.
    if (i >= bytewise_to && bytes.size() - i >= detail::utf8_wide_block) {
      const detail::WideRun run = detail::utf8_wide_run(bytes, i);
      bytewise_to = run.checked_to;
      if (run.valid_to > i) {
        i = run.valid_to;
        continue;
      }
    }
    i += rule.length;
  }
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
  return text.substr(0, cut);
}

std::size_t utf8_lossy_cut(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return bytes.size();
  // Before a byte that continues no sequence; or, in a run of continuation bytes, after three of
  // them, since no sequence that began before those three can take in a fourth.
  for (std::size_t back = 0; back <= 3 && back <= at; ++back) {
    if (at == back || !is_continuation(byte_at(bytes, at - back))) return at - back;
  }
  return at;
}

bool starts_with_c1_control(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xC2 &&
         static_cast<std::uint8_t>(bytes[1]) >= 0x80 && static_cast<std::uint8_t>(bytes[1]) <= 0x9F;
}

std::size_t decode_utf8_lossy_to(std::string_view bytes, char* out) {
  char* const start = out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t valid = utf8_valid_prefix(bytes.substr(i));
    std::memcpy(out, bytes.data() + i, valid);
    out += valid;
    i += valid;
    if (i == bytes.size()) break;
    if (is_never_well_formed(byte_at(bytes, i))) {
      std::size_t end = i + 1;
      while (end < bytes.size() && is_never_well_formed(byte_at(bytes, end))) ++end;
      out = write_replacements(out, end - i);
      i = end;
      continue;
    }
    // A lead whose sequence is cut short: its well-formed start is one maximal subpart.
    out = write_replacements(out, 1);
    i += good_prefix(bytes, i, lead_rules[byte_at(bytes, i)]);
  }
  return static_cast<std::size_t>(out - start);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  const std::size_t valid = utf8_valid_prefix(bytes);
  if (valid == bytes.size()) return std::string(bytes);
  std::string text;
  const std::string_view rest = bytes.substr(valid);
  text.resize_and_overwrite(valid + utf8_lossy_room(rest.size()), [&](char* out, std::size_t) {
    std::memcpy(out, bytes.data(), valid);
    return valid + decode_utf8_lossy_to(rest, out + valid);
  });
  return text;
}

}  // namespace base
