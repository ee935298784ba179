// Decimal to double through std::from_chars, which rounds correctly for any number of digits;
// its one report for both overflow and underflow is told apart here.
#include "decimal.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace json::detail {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The power of ten of the first significant digit of a non-zero token (the E of d.ddd x 10^E),
// saturated far beyond any double's range so that huge exponents cannot overflow.
std::int64_t first_digit_power(std::string_view token) noexcept {
  constexpr std::int64_t limit = std::int64_t{1} << 40;
  std::size_t i = 0;
  if (i < token.size() && token[i] == '-') ++i;
  std::int64_t power = 0;
  bool found = false;
  std::int64_t integer_digits_after = 0;  // integer digits after the first significant one
  for (; i < token.size() && is_digit(token[i]); ++i) {
    if (found) {
      if (integer_digits_after < limit) ++integer_digits_after;
    } else if (token[i] != '0') {
      found = true;
    }
  }
  if (found) power = integer_digits_after;
  if (i < token.size() && token[i] == '.') {
    ++i;
    std::int64_t position = 0;
    for (; i < token.size() && is_digit(token[i]); ++i) {
      if (position < limit) ++position;
      if (!found && token[i] != '0') {
        found = true;
        power = -position;
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    for (; i < token.size() && is_digit(token[i]); ++i) {
      if (exponent < limit) exponent = exponent * 10 + (token[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return power + exponent;
}

}  // namespace

std::optional<double> decimal_to_double(std::string_view token) noexcept {
  double value = 0.0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc{} && end == token.data() + token.size()) return value;
  if (error == std::errc::result_out_of_range && first_digit_power(token) < 0) {
    return token.front() == '-' ? -0.0 : 0.0;
  }
  return std::nullopt;
}

}  // namespace json::detail
