// Decimal form of 128-bit counts (the standard library's to_chars does not take __int128 in
// strict ISO mode).
#include "support/os/u128.hpp"

#include <algorithm>

namespace review {

std::string to_decimal(U128 value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::ranges::reverse(digits);
  return digits;
}

}  // namespace review
