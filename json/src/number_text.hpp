// The number texts of the renderings: integers in plain decimal, doubles in their shortest
// round-trip digits laid out in positional or exponent notation.
#pragma once

#include <cstdint>
#include <string>

namespace json::detail {

void append_unsigned(std::string& out, std::uint64_t u);
void append_signed(std::string& out, std::int64_t i);
// Positional notation for 1e-5 <= |d| < 1e16 (always with a point and a digit after it),
// otherwise d[.ddd]e+E / d[.ddd]e-E.
void append_double(std::string& out, double d);

}  // namespace json::detail
