// The one parser of whole numbers, the counts that are read with it, and the one formatter of
// seconds.
#include "text/number.hpp"

#include <array>
#include <charconv>
#include <limits>

namespace harness::internal {

std::expected<std::uint64_t, NumberError> parse_whole_number(std::string_view text,
                                                             std::uint64_t max) {
  const auto malformed = [] {
    return std::unexpected(NumberError{NumberError::Kind::malformed, "expected a whole number"});
  };
  if (text.empty()) return malformed();
  for (const char c : text) {
    if (c < '0' || c > '9') return malformed();
  }
  // Every character is looked at before the value is, so that "99999999999999999999x" counts as
  // malformed rather than too large.
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit <= max, asked without computing what could wrap around.
    if (digit > max || value > (max - digit) / 10) {
      return std::unexpected(NumberError{NumberError::Kind::too_large,
                                         "the number is larger than " + std::to_string(max)});
    }
    value = value * 10 + digit;
  }
  return value;
}

std::expected<std::size_t, std::string> parse_count(std::string_view text) {
  const std::string_view expected = "expected a whole number greater than 0";
  const auto count = parse_whole_number(text, std::numeric_limits<std::size_t>::max());
  if (!count) {
    if (count.error().kind == NumberError::Kind::too_large) {
      return std::unexpected(count.error().reason);
    }
    return std::unexpected(std::string(expected));
  }
  if (*count == 0) return std::unexpected(std::string(expected));
  return static_cast<std::size_t>(*count);
}

std::string format_seconds(double seconds, int decimals) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                    std::chars_format::fixed, decimals);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace harness::internal
