// Every parse failure: the description it carries and where it points (line from 1, column in
// bytes from 1, the end of the text giving the length of the last line).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "parsed.hpp"
#include "text.hpp"
#include "json/json.hpp"

namespace {

using json::test::concat;
using json::test::printable;

using json::ErrorCode;

// For an unexpected byte, column is the place of that byte itself. At the end of the text it is
// the length of the last line, and so 0 when the text is empty or ends in a line feed.
struct Refused {
  std::string text;
  ErrorCode code;
  std::uint64_t line;
  std::uint64_t column;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << printable(r.text); }

class Refusal : public testing::TestWithParam<Refused> {};

TEST_P(Refusal, CarriesItsDescriptionLineAndColumn) {
  const Refused& r = GetParam();
  const auto result = json::parse(r.text);
  // Had the text been accepted, the rendered tree would show what was read, and the test would end
  // before error() is asked of a result that holds a value.
  ASSERT_FALSE(result.has_value()) << json::render(*result);
  // Comparing descriptions instead of codes makes a failure readable. It tells codes apart only as
  // long as no two share a text, which the table in the Description test keeps true.
  EXPECT_EQ(json::description(result.error().code), json::description(r.code));
  EXPECT_EQ(result.error().line, r.line);
  EXPECT_EQ(result.error().column, r.column);
  // The in-place check gets the text of each refused row too, so failures are covered as well as
  // accepted values.
  json::test::expect_same_in_place(r.text);
}

using std::string_literals::operator""s;

// The code depends on what was being read when the text ran out. After a comma or colon, or inside
// a number or a literal, it is a value, even in an object, where a name would come next; after a
// complete element, or right after the opener, it is the list or object; inside quotes, including
// a half-written escape, it is the string. So [1, gives value but [[] gives list.
const Refused refusal_end_of_text[] = {
    Refused{"", ErrorCode::eof_while_parsing_value, 1, 0},
    Refused{" \t\r\n  ", ErrorCode::eof_while_parsing_value, 2, 2},
    Refused{"\n", ErrorCode::eof_while_parsing_value, 2, 0},
    Refused{"[1,", ErrorCode::eof_while_parsing_value, 1, 3},
    Refused{"{\"a\":", ErrorCode::eof_while_parsing_value, 1, 5},
    Refused{"{\"a\":1,", ErrorCode::eof_while_parsing_value, 1, 7},
    Refused{"-", ErrorCode::eof_while_parsing_value, 1, 1},
    Refused{"1.", ErrorCode::eof_while_parsing_value, 1, 2},
    Refused{"1e", ErrorCode::eof_while_parsing_value, 1, 2},
    Refused{"1E+", ErrorCode::eof_while_parsing_value, 1, 3},
    Refused{"[tr", ErrorCode::eof_while_parsing_value, 1, 3},
    Refused{"fals", ErrorCode::eof_while_parsing_value, 1, 4},
    Refused{"nul", ErrorCode::eof_while_parsing_value, 1, 3},
    Refused{"[", ErrorCode::eof_while_parsing_list, 1, 1},
    Refused{"[\n1\n", ErrorCode::eof_while_parsing_list, 3, 0},
    Refused{"[[]", ErrorCode::eof_while_parsing_list, 1, 3},
    Refused{"{", ErrorCode::eof_while_parsing_object, 1, 1},
    Refused{"{\"a\"", ErrorCode::eof_while_parsing_object, 1, 4},
    Refused{"{\"a\":1 ", ErrorCode::eof_while_parsing_object, 1, 7},
    Refused{"\"abc", ErrorCode::eof_while_parsing_string, 1, 4},
    Refused{"{\"ab", ErrorCode::eof_while_parsing_string, 1, 4},
    Refused{"\"a\\", ErrorCode::eof_while_parsing_string, 1, 3},
    Refused{"\"\\u12", ErrorCode::eof_while_parsing_string, 1, 5},
    Refused{"\"\\uD83D", ErrorCode::eof_while_parsing_string, 1, 7},
    Refused{"\"\\uD83D\\", ErrorCode::eof_while_parsing_string, 1, 8},
    Refused{"\"\\n\\t", ErrorCode::eof_while_parsing_string, 1, 5}};
INSTANTIATE_TEST_SUITE_P(EndOfText, Refusal, testing::ValuesIn(refusal_end_of_text));

// The first byte picks the literal, and from then on the error is expected_ident at the first byte
// that departs from it: trux fails at column 4 and nULL at column 2, while True fails as
// expected_value at column 1 because no value starts with T. A byte order mark and a form feed are
// not skipped as whitespace.
const Refused refusal_values[] = {
    Refused{"\xEF\xBB\xBF{}", ErrorCode::expected_value, 1, 1},
    Refused{"\f1", ErrorCode::expected_value, 1, 1},
    Refused{"  ]", ErrorCode::expected_value, 1, 3},
    Refused{"[,1]", ErrorCode::expected_value, 1, 2},
    Refused{"{\"a\":}", ErrorCode::expected_value, 1, 6},
    Refused{"[1,\n  x]", ErrorCode::expected_value, 2, 3},
    Refused{"+1", ErrorCode::expected_value, 1, 1},
    Refused{".5", ErrorCode::expected_value, 1, 1},
    Refused{"True", ErrorCode::expected_value, 1, 1},
    Refused{"'a'", ErrorCode::expected_value, 1, 1},
    Refused{"\xC3\xA9", ErrorCode::expected_value, 1, 1},
    Refused{"trux", ErrorCode::expected_ident, 1, 4},
    Refused{"nall", ErrorCode::expected_ident, 1, 2},
    Refused{"[fals3]", ErrorCode::expected_ident, 1, 6},
    Refused{"nULL", ErrorCode::expected_ident, 1, 2}};
INSTANTIATE_TEST_SUITE_P(Values, Refusal, testing::ValuesIn(refusal_values));

// A number or literal ends where its grammar does, and the next byte is judged by the
// surroundings: 1.5.3 alone has trailing characters at column 4, but inside brackets the same
// point, now at column 5, is where a comma or the end was expected. A trailing comma is reported
// at the closing bracket, not at the comma. The s suffix keeps the zero byte in null\0; as a plain
// literal the text would stop before it and be accepted.
const Refused refusal_containers[] = {
    Refused{"{\"a\" 1}", ErrorCode::expected_colon, 1, 6},
    Refused{"{\"a\",1}", ErrorCode::expected_colon, 1, 5},
    Refused{"[1 2]", ErrorCode::expected_list_comma_or_end, 1, 4},
    Refused{"[1}", ErrorCode::expected_list_comma_or_end, 1, 3},
    Refused{"[1:2]", ErrorCode::expected_list_comma_or_end, 1, 3},
    Refused{"[1.5.3]", ErrorCode::expected_list_comma_or_end, 1, 5},
    Refused{"[truex]", ErrorCode::expected_list_comma_or_end, 1, 6},
    Refused{"{\"a\":1 \"b\":2}", ErrorCode::expected_object_comma_or_end, 1, 8},
    Refused{"{\"a\":1]", ErrorCode::expected_object_comma_or_end, 1, 7},
    Refused{"{1:2}", ErrorCode::key_must_be_a_string, 1, 2},
    Refused{"{\"a\":1, b:2}", ErrorCode::key_must_be_a_string, 1, 9},
    Refused{"{,}", ErrorCode::key_must_be_a_string, 1, 2},
    Refused{"{\n  'a': 1}", ErrorCode::key_must_be_a_string, 2, 3},
    Refused{"[1,]", ErrorCode::trailing_comma, 1, 4},
    Refused{"[1,\n\t]", ErrorCode::trailing_comma, 2, 2},
    Refused{"{\"a\":1,}", ErrorCode::trailing_comma, 1, 8},
    Refused{"1 2", ErrorCode::trailing_characters, 1, 3},
    Refused{"{}\n{}", ErrorCode::trailing_characters, 2, 1},
    Refused{"{\"schemaVersion\":1}\nlog: done\n", ErrorCode::trailing_characters, 2, 1},
    Refused{"\"a\"\f", ErrorCode::trailing_characters, 1, 4},
    Refused{"0x10", ErrorCode::trailing_characters, 1, 2},
    Refused{"1.5.3", ErrorCode::trailing_characters, 1, 4},
    Refused{"[] ]", ErrorCode::trailing_characters, 1, 4},
    Refused{"null\0"s, ErrorCode::trailing_characters, 1, 5}};
INSTANTIATE_TEST_SUITE_P(Containers, Refusal, testing::ValuesIn(refusal_containers));

const Refused refusal_numbers[] = {
    Refused{"01", ErrorCode::invalid_number, 1, 2},
    Refused{"-00", ErrorCode::invalid_number, 1, 3},
    Refused{"[00.5]", ErrorCode::invalid_number, 1, 3},
    Refused{"-a", ErrorCode::invalid_number, 1, 2},
    Refused{"- 1", ErrorCode::invalid_number, 1, 2},
    Refused{"-.5", ErrorCode::invalid_number, 1, 2},
    Refused{"1.e5", ErrorCode::invalid_number, 1, 3},
    Refused{"1.]", ErrorCode::invalid_number, 1, 3},
    Refused{"1e]", ErrorCode::invalid_number, 1, 3},
    Refused{"1e+-2", ErrorCode::invalid_number, 1, 4},
    Refused{"[1E-x]", ErrorCode::invalid_number, 1, 5},
    // Out of range is known at the number's last byte.
    Refused{"1e309", ErrorCode::number_out_of_range, 1, 5},
    Refused{"[-1.8e308]", ErrorCode::number_out_of_range, 1, 9},
    Refused{"1.7976931348623159e308", ErrorCode::number_out_of_range, 1, 22},
    Refused{"1e99999999999999999999999999", ErrorCode::number_out_of_range, 1, 28},
    Refused{concat("1", std::string(309, '0')), ErrorCode::number_out_of_range, 1, 310},
    Refused{concat("\n-", std::string(400, '9'), ".5 "), ErrorCode::number_out_of_range, 2, 403}};
INSTANTIATE_TEST_SUITE_P(Numbers, Refusal, testing::ValuesIn(refusal_numbers));

const Refused refusal_strings[] = {
    Refused{"\"\\x\"", ErrorCode::invalid_escape, 1, 3},
    Refused{"\"ab\\'\"", ErrorCode::invalid_escape, 1, 5},
    Refused{"\"\\U0041\"", ErrorCode::invalid_escape, 1, 3},
    Refused{"\"\\u12G4\"", ErrorCode::invalid_escape, 1, 6},
    Refused{"\"\\u004\"", ErrorCode::invalid_escape, 1, 7},
    Refused{"\"\\uD83D\\uDE0Z\"", ErrorCode::invalid_escape, 1, 13},
    Refused{"{\"k\\q\":1}", ErrorCode::invalid_escape, 1, 5},
    Refused{"\"a\nb\"", ErrorCode::control_character_while_parsing_string, 1, 3},
    Refused{"\"a\tb\"", ErrorCode::control_character_while_parsing_string, 1, 3},
    Refused{"[\"\0\"]"s, ErrorCode::control_character_while_parsing_string, 1, 3},
    Refused{"\"\\n\x1F\"", ErrorCode::control_character_while_parsing_string, 1, 4},
    Refused{"{\"a\":\"long enough to be read in words\x01\"}",
            ErrorCode::control_character_while_parsing_string, 1, 38},
    Refused{"\"\\uDC00\"", ErrorCode::lone_leading_surrogate_in_hex_escape, 1, 7},
    Refused{"\"\\uD83D\\u0041\"", ErrorCode::lone_leading_surrogate_in_hex_escape, 1, 13},
    Refused{"\"\\uD83D\\uD83D\"", ErrorCode::lone_leading_surrogate_in_hex_escape, 1, 13},
    Refused{"\"\\uDBFF\\uE000\"", ErrorCode::lone_leading_surrogate_in_hex_escape, 1, 13},
    Refused{"\"\\uD800\"", ErrorCode::unexpected_end_of_hex_escape, 1, 8},
    Refused{"\"\\uD800x\"", ErrorCode::unexpected_end_of_hex_escape, 1, 8},
    Refused{"\"\\uD800\\n\"", ErrorCode::unexpected_end_of_hex_escape, 1, 9}};
INSTANTIATE_TEST_SUITE_P(Strings, Refusal, testing::ValuesIn(refusal_strings));

// The string scan reads eight bytes at a time from where a plain run starts (after the opening
// quote, or after an escape) and the last few one at a time. Each control character, at each
// offset within a word, in a word read whole (16 bytes after it) and among the last bytes (none
// after it), is refused at its own column; the space, the first byte that is no control
// character, and a character above ASCII are not.
TEST(StringScan, RefusesEveryControlCharacterAtEveryOffsetOfAWord) {
  // The second start is two bytes of text, an escaped backslash, and its size enters the expected
  // column below.
  const std::string_view starts[] = {"", "\\\\"};  // a run from the quote, and from an escape
  for (const std::string_view start : starts) {
    // Sixteen offsets cover two whole words, so each byte position is tried both in the first word
    // of a run and in the second.
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{16}}) {
        const std::string before(offset, 'a');
        const std::string tail(after, 'b');
        for (int byte = 0; byte < 0x20; ++byte) {
          // The byte is added as a string of length 1, because as a C string the value 0 would end
          // at once and the text would hold no control character.
          const std::string text =
              concat("\"", start, before, std::string(1, static_cast<char>(byte)), tail, "\"");
          // All the cases share one test, so the trace is what tells which text failed.
          SCOPED_TRACE(printable(text));
          const auto result = json::parse(text);
          ASSERT_FALSE(result.has_value());
          EXPECT_EQ(result.error().code, ErrorCode::control_character_while_parsing_string);
          EXPECT_EQ(result.error().line, 1u);
          // The quote takes column 1, then come the start and the filler, then the byte: after the
          // escape and at offset 3 that is 2 + 2 + 3 = 7.
          EXPECT_EQ(result.error().column, 2 + start.size() + offset);
        }
        // These guard against refusing too much: the space is 0x20, directly above the refused
        // range, and the bytes of é have the top bit set, so a signed comparison would take them
        // for values below it.
        for (const std::string_view plain : {" ", "\x7F", "\xC3\xA9"}) {
          const std::string text = concat("\"", start, before, plain, tail, "\"");
          SCOPED_TRACE(printable(text));
          EXPECT_TRUE(json::parse(text).has_value());
        }
      }
    }
  }
}

// The loop visits only the rows listed, so a new error code is checked here once it has been given
// a row. The wording is pinned exactly, down to the backquotes.
TEST(Description, EachCodeHasItsOwnText) {
  struct Row {
    ErrorCode code;
    std::string_view text;
  };
  const Row rows[] = {
      {ErrorCode::eof_while_parsing_value, "EOF while parsing a value"},
      {ErrorCode::eof_while_parsing_list, "EOF while parsing a list"},
      {ErrorCode::eof_while_parsing_object, "EOF while parsing an object"},
      {ErrorCode::eof_while_parsing_string, "EOF while parsing a string"},
      {ErrorCode::expected_value, "expected value"},
      {ErrorCode::expected_ident, "expected ident"},
      {ErrorCode::expected_colon, "expected `:`"},
      {ErrorCode::expected_list_comma_or_end, "expected `,` or `]`"},
      {ErrorCode::expected_object_comma_or_end, "expected `,` or `}`"},
      {ErrorCode::key_must_be_a_string, "key must be a string"},
      {ErrorCode::trailing_comma, "trailing comma"},
      {ErrorCode::trailing_characters, "trailing characters"},
      {ErrorCode::invalid_number, "invalid number"},
      {ErrorCode::number_out_of_range, "number out of range"},
      {ErrorCode::invalid_escape, "invalid escape"},
      {ErrorCode::control_character_while_parsing_string,
       "control character (\\u0000-\\u001F) found while parsing a string"},
      {ErrorCode::lone_leading_surrogate_in_hex_escape, "lone leading surrogate in hex escape"},
      {ErrorCode::unexpected_end_of_hex_escape, "unexpected end of hex escape"},
      {ErrorCode::recursion_limit_exceeded, "recursion limit exceeded"},
  };
  for (const Row& row : rows) EXPECT_EQ(json::description(row.code), row.text);
}

TEST(Position, ColumnsCountBytesOfTheDecodedText) {
  // U+FFFD stands for an ill-formed sequence and takes three bytes; so does the é's two.
  const auto replaced = json::parse("[\"\xEF\xBF\xBD\" x]");
  ASSERT_FALSE(replaced.has_value());
  // The bracket and quote take columns 1 and 2, U+FFFD takes 3 to 5, then come a quote and a
  // space, so x is at 8. Counting characters would give 6.
  EXPECT_EQ(replaced.error().column, 8u);
  const auto accented = json::parse("{\"\xC3\xA9\":1,\n \"\xC3\xA9\xC3\xA9\" 2}");
  ASSERT_FALSE(accented.has_value());
  EXPECT_EQ(accented.error().code, ErrorCode::expected_colon);
  EXPECT_EQ(accented.error().line, 2u);
  EXPECT_EQ(accented.error().column, 9u);
}

TEST(Position, CarriageReturnsDoNotStartLines) {
  const auto result = json::parse("[1,\r\n2,\r3 x]");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().line, 2u);
  EXPECT_EQ(result.error().column, 6u);
}

}  // namespace
