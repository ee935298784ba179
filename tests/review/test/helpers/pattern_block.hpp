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

// About a mebibyte of the pattern for `seed`, a whole number of periods long.
inline std::string pattern_block(unsigned seed) {
  std::string block(pattern_period * 4096, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = pattern_byte(i, seed);
  return block;
}

// The index of the first byte of `bytes` that differs from the pattern, or bytes.size() when
// every byte is the pattern's.
inline std::size_t first_pattern_mismatch(std::string_view bytes, unsigned seed) {
  const std::string block = pattern_block(seed);
  for (std::size_t at = 0; at < bytes.size(); at += block.size()) {
    const std::string_view part = bytes.substr(at, block.size());
    if (part != std::string_view(block).substr(0, part.size())) {
      for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != block[i]) return at + i;
      }
    }
  }
  return bytes.size();
}

}  // namespace review::test
