// Seconds in fixed notation, the same on every platform.
#include "seconds_text.hpp"

#include <array>
#include <charconv>

namespace harness::internal {

std::string format_seconds(double seconds, int decimals) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                    std::chars_format::fixed, decimals);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace harness::internal
