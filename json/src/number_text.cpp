// Number texts. std::to_chars gives the shortest digits that read back as the same double; the
// layout around them is ours.
#include "number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace json::detail {

void append_unsigned(std::string& out, std::uint64_t u) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, u);
  out.append(buffer, result.ptr);
}

void append_signed(std::string& out, std::int64_t i) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, i);
  out.append(buffer, result.ptr);
}

void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    // A parsed value is always finite; this keeps the function total.
    out += std::isnan(d) ? "NaN" : (d < 0 ? "-inf" : "inf");
    return;
  }
  if (std::signbit(d)) out += '-';
  d = std::fabs(d);
  if (d == 0.0) {
    out += "0.0";
    return;
  }
  // "d.ddde+XX": the shortest digits, one before the point, and the power of ten.
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  digits += text[0];
  if (e > 1) digits.append(text.substr(2, e - 2));
  int power = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  power);

  const auto count = static_cast<int>(digits.size());
  if (power >= -5 && power <= 15) {
    if (power < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-power - 1), '0');
      out += digits;
    } else if (count <= power + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(power + 1 - count), '0');
      out += ".0";
    } else {
      const auto point = static_cast<std::size_t>(power + 1);
      out.append(digits, 0, point);
      out += '.';
      out.append(digits, point);
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += power < 0 ? "e-" : "e+";
  append_signed(out, power < 0 ? -power : power);
}

}  // namespace json::detail
