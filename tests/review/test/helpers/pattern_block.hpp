// The helpers' pattern in whole periods, so that hundreds of megabytes can be written and checked
// a block at a time instead of a byte at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "helpers/pattern.hpp"

namespace review::test {

// pattern_byte repeats every 251 bytes; a block of whole periods can follow itself unchanged.
inline constexpr std::size_t pattern_period = 251;
inline constexpr std::size_t pattern_block_size = pattern_period * 4096;

// The pattern of seed 0, one period longer than a block. Made once per process.
inline const std::string& pattern_base() {
  static const std::string base = [] {
    std::string bytes(pattern_block_size + pattern_period, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = pattern_byte(i, 0);
    return bytes;
  }();
  return base;
}

// About a mebibyte of the pattern for `seed`, a whole number of periods long. Every seed's pattern
// is seed 0's shifted: 7 * 36 = 252 leaves 1 modulo 251, so byte i of seed s is byte i + 36 s
// of seed 0.
inline std::string_view pattern_block(unsigned seed) {
  const std::size_t shift = seed % pattern_period * 36 % pattern_period;
  return std::string_view(pattern_base()).substr(shift, pattern_block_size);
}

// The index of the first byte of `bytes` that differs from the pattern, or bytes.size() when
// every byte is the pattern's.
inline std::size_t first_pattern_mismatch(std::string_view bytes, unsigned seed) {
  const std::string_view block = pattern_block(seed);
  for (std::size_t at = 0; at < bytes.size(); at += block.size()) {
    const std::string_view part = bytes.substr(at, block.size());
    if (part != block.substr(0, part.size())) {
      for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != block[i]) return at + i;
      }
    }
  }
  return bytes.size();
}

}  // namespace review::test
