// The one parser of whole numbers.
#include "number.hpp"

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

}  // namespace harness::internal
