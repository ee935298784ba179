// Conversion of a decimal number, as the parser has checked it against the grammar, to the
// nearest double.
#pragma once

#include <optional>
#include <string_view>

namespace json::detail {

// The correctly rounded double of a number token ("-"? digits ("." digits)? ([eE] [+-]? digits)?).
// Values too small for a double become zero of the token's sign; nothing when the magnitude
// exceeds the largest finite double.
std::optional<double> decimal_to_double(std::string_view token) noexcept;

}  // namespace json::detail
