// The descriptions of parse failures, one per error code, kept apart from the parser that raises
// them.
#include <array>
#include <cstddef>
#include <string_view>

#include "json/json.hpp"

namespace json {
namespace {

// Turns an error code into its fixed English text by using the code's number as an index into a
// constant table. Each entry repeats its code only so that the compiler can check the table's
// order; the lookup itself never compares codes. The texts are string literals, so a returned view
// stays valid for the whole program.
struct Entry {
  ErrorCode code;
  std::string_view text;
};

// In the order of ErrorCode; the static_assert below keeps the two in step.
constexpr std::array descriptions{
    Entry{ErrorCode::eof_while_parsing_value, "EOF while parsing a value"},
    Entry{ErrorCode::eof_while_parsing_list, "EOF while parsing a list"},
    Entry{ErrorCode::eof_while_parsing_object, "EOF while parsing an object"},
    Entry{ErrorCode::eof_while_parsing_string, "EOF while parsing a string"},
    Entry{ErrorCode::expected_value, "expected value"},
    Entry{ErrorCode::expected_ident, "expected ident"},
    Entry{ErrorCode::expected_colon, "expected `:`"},
    Entry{ErrorCode::expected_list_comma_or_end, "expected `,` or `]`"},
    Entry{ErrorCode::expected_object_comma_or_end, "expected `,` or `}`"},
    Entry{ErrorCode::key_must_be_a_string, "key must be a string"},
    Entry{ErrorCode::trailing_comma, "trailing comma"},
    Entry{ErrorCode::trailing_characters, "trailing characters"},
    Entry{ErrorCode::invalid_number, "invalid number"},
    Entry{ErrorCode::number_out_of_range, "number out of range"},
    Entry{ErrorCode::invalid_escape, "invalid escape"},
    Entry{ErrorCode::control_character_while_parsing_string,
          "control character (\\u0000-\\u001F) found while parsing a string"},
    Entry{ErrorCode::lone_leading_surrogate_in_hex_escape, "lone leading surrogate in hex escape"},
    Entry{ErrorCode::unexpected_end_of_hex_escape, "unexpected end of hex escape"},
    Entry{ErrorCode::recursion_limit_exceeded, "recursion limit exceeded"},
};

constexpr bool in_code_order() {
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    // The lookup trusts position alone, so two swapped entries would give each other's text; here
    // they stop the build.
    if (static_cast<std::size_t>(descriptions[i].code) != i) return false;
  }
  // The loop would also pass a table whose tail is missing, so the length is checked against the
  // last code: recursion_limit_exceeded is 18, which requires 19 entries.
  return descriptions.size() == static_cast<std::size_t>(ErrorCode::recursion_limit_exceeded) + 1;
}
static_assert(in_code_order(), "one description per error code, in the order of ErrorCode");

}  // namespace

std::string_view description(ErrorCode code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  // A value cast to ErrorCode from beyond the table, such as 19, gets the fallback text instead of
  // a read past the end.
  return index < descriptions.size() ? descriptions[index].text : std::string_view("unknown error");
}

}  // namespace json
