// The bytes that the helper writes in its "write" mode, so that a test can check every one.
#pragma once

#include <cstddef>

namespace review::test {

// Not periodic in a power of two, so a lost or repeated pipe-sized block shows.
inline char pattern_byte(std::size_t index, unsigned seed) {
  return static_cast<char>((index * 7 + seed) % 251);
}

}  // namespace review::test
