// A check of UTF-8 validity for the fuzz targets, written from the encoding's arithmetic rather
// than from a table, so that it shares no code and no table with what it checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

// True when `text` is a sequence of shortest-form encodings of scalar values (no surrogates,
// nothing above U+10FFFF).
inline bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0U) == 0xC0U) {
      length = 2;
      value = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3;
      value = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
      length = 4;
      value = lead & 0x07U;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) return false;
      value = (value << 6U) | (next & 0x3FU);
    }
    constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < shortest[length]) return false;                 // overlong
    if (value >= 0xD800 && value <= 0xDFFF) return false;        // surrogate
    if (value > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace fuzz
