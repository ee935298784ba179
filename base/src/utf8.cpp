// The well-formed sequences of the Unicode Standard (table 3-7); at an ill-formed position the
// longest prefix of a well-formed sequence, or else the single byte, becomes one U+FFFD.
#include "base/utf8.hpp"

#include <cstdint>

namespace base {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct LeadRule {
  std::size_t length;       // of the whole sequence; 0 for a byte that cannot start one
  std::uint8_t second_min;  // range of the second byte; later bytes are always 80..BF
  std::uint8_t second_max;
};

constexpr LeadRule rule_for(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // no overlong forms
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};  // no overlong forms
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

// How many bytes from the lead on belong to a well-formed sequence under `rule`.
std::size_t good_prefix(std::string_view bytes, const LeadRule& rule) {
  std::size_t good = 1;
  while (good < rule.length && good < bytes.size()) {
    const auto next = static_cast<std::uint8_t>(bytes[good]);
    const std::uint8_t min = good == 1 ? rule.second_min : std::uint8_t{0x80};
    const std::uint8_t max = good == 1 ? rule.second_max : std::uint8_t{0xBF};
    if (next < min || next > max) break;
    ++good;
  }
  return good;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return 1;
  const LeadRule rule = rule_for(lead);
  if (rule.length == 0) return 0;
  return good_prefix(bytes, rule) == rule.length ? rule.length : 0;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
  return text.substr(0, cut);
}

bool starts_with_c1_control(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xC2 &&
         static_cast<std::uint8_t>(bytes[1]) >= 0x80 && static_cast<std::uint8_t>(bytes[1]) <= 0x9F;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      // Copy the whole ASCII run at once.
      std::size_t end = i + 1;
      while (end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) < 0x80) ++end;
      text.append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    const LeadRule rule = rule_for(lead);
    if (rule.length == 0) {
      text.append(replacement);
      ++i;
      continue;
    }
    const std::size_t good = good_prefix(bytes.substr(i), rule);
    if (good == rule.length) {
      text.append(bytes.substr(i, good));
    } else {
      text.append(replacement);
    }
    i += good;
  }
  return text;
}

}  // namespace base
