// Renderings for failure messages: every kind, nesting, sorted members, the quoting rules, the
// two notations of floating point on both sides of their boundaries, and parse failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text.hpp"
#include "json/json.hpp"

namespace {

using json::test::concat;
using json::test::printable;

// A refused text fails the test through EXPECT_TRUE, since ASSERT_TRUE cannot be used in a
// function that returns a value. The function then goes on with an empty string, which equals no
// rendering in the tables, and so never dereferences a failed result.
std::string rendering_of(const std::string& text) {
  const auto result = json::parse(text);
  EXPECT_TRUE(result.has_value()) << text;
  return result ? json::render(*result) : std::string();
}

struct Rendered {
  std::string text;
  std::string rendering;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Rendered. Only the text is shown, with bytes such as \xC3 escaped and anything after 60 bytes
// cut.
void PrintTo(const Rendered& r, std::ostream* os) { *os << printable(r.text); }

class Rendering : public testing::TestWithParam<Rendered> {};

TEST_P(Rendering, IsExactlyTheTableForm) {
  EXPECT_EQ(rendering_of(GetParam().text), GetParam().rendering);
}

// Members come out sorted by name whatever their order in the text: rule, line, file, column is
// rendered as column, file, line, rule. The two long integers are 2^64 - 1 and -2^63, and both
// keep all their digits and get no ".0".
const Rendered rendering_kinds[] = {
    Rendered{"null", "Null"}, Rendered{"true", "Bool(true)"}, Rendered{"false", "Bool(false)"},
    Rendered{"42", "Number(42)"}, Rendered{"-42", "Number(-42)"},
    Rendered{"18446744073709551615", "Number(18446744073709551615)"},
    Rendered{"-9223372036854775808", "Number(-9223372036854775808)"},
    Rendered{"\"x\"", "String(\"x\")"}, Rendered{"[]", "Array []"},
    Rendered{"{}", "Object {}"},
    Rendered{"[null,true,1,\"s\"]", "Array [Null, Bool(true), Number(1), String(\"s\")]"},
    Rendered{"{\"rule\":\"r\",\"line\":3,\"file\":\"f\",\"column\":1}",
             "Object {\"column\": Number(1), \"file\": String(\"f\"), \"line\": Number(3), "
             "\"rule\": String(\"r\")}"},
    Rendered{"[[[]],{\"a\":[{}]}]",
             "Array [Array [Array []], Object {\"a\": Array [Object {}]}]"}};
// The prefix becomes part of the test name, as in Kinds/Rendering.IsExactlyTheTableForm/0, so each
// table needs a prefix of its own. The number is the row's index, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Kinds, Rendering, testing::ValuesIn(rendering_kinds));

const Rendered rendering_quoting[] = {
    Rendered{"\"say \\\"hi\\\"\"", "String(\"say \\\"hi\\\"\")"},
    Rendered{"\"C:\\\\dir\"", "String(\"C:\\\\dir\")"},
    Rendered{"\"a\\nb\\rc\\td\"", "String(\"a\\nb\\rc\\td\")"},
    Rendered{"\"\\u0001\\u001f\\b\\f\"", "String(\"\\u0001\\u001f\\u0008\\u000c\")"},
    Rendered{"\"\\u0085\"", "String(\"\\u0085\")"},
    Rendered{"\"it's \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xEF\xBF\xBD\"",
             "String(\"it's \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xEF\xBF\xBD\")"},
    Rendered{"\"/\"", "String(\"/\")"},
    Rendered{"{\"a\\\"b\":\"\\\\\"}", "Object {\"a\\\"b\": String(\"\\\\\")}"}};
INSTANTIATE_TEST_SUITE_P(Quoting, Rendering, testing::ValuesIn(rendering_quoting));

// A number is rendered from its double, not from its spelling, so 1e0 gives 1.0. Near
// 1234567890123456.7 doubles lie 0.25 apart, so the value held ends in .75 and is rendered with
// .8. An integer text lands here when no integer can hold it: -0 for its sign, and
// 18446744073709551616 because it is 2^64.
const Rendered rendering_floating_point[] = {
    Rendered{"0.0", "Number(0.0)"}, Rendered{"-0.0", "Number(-0.0)"}, Rendered{"-0", "Number(-0.0)"},
    Rendered{"1.0", "Number(1.0)"}, Rendered{"1e0", "Number(1.0)"}, Rendered{"100.0", "Number(100.0)"},
    Rendered{"0.5", "Number(0.5)"}, Rendered{"12.34", "Number(12.34)"},
    Rendered{"-12.34", "Number(-12.34)"}, Rendered{"0.1", "Number(0.1)"},
    Rendered{"123456.789e3", "Number(123456789.0)"},
    // The positional notation reaches up to 10^15 inclusive ...
    Rendered{"1e15", "Number(1000000000000000.0)"},
    Rendered{"9.999999999999998e15", "Number(9999999999999998.0)"},
    Rendered{"1234567890123456.7", "Number(1234567890123456.8)"},
    // ... and from 10^16 on the exponent notation takes over.
    Rendered{"1e16", "Number(1e+16)"}, Rendered{"1.5e16", "Number(1.5e+16)"},
    Rendered{"2.5e20", "Number(2.5e+20)"}, Rendered{"-2.5e20", "Number(-2.5e+20)"},
    Rendered{"18446744073709551616", "Number(1.8446744073709552e+19)"},
    Rendered{"1.7976931348623157e308", "Number(1.7976931348623157e+308)"},
    // Downwards the positional notation reaches 10^-5 ...
    Rendered{"0.00001", "Number(0.00001)"}, Rendered{"0.000012", "Number(0.000012)"},
    Rendered{"9.9e-5", "Number(0.000099)"},
    // ... and below it the exponent notation takes over.
    Rendered{"0.000001", "Number(1e-6)"}, Rendered{"0.0000099", "Number(9.9e-6)"},
    Rendered{"1.5e-7", "Number(1.5e-7)"}, Rendered{"-1.5e-7", "Number(-1.5e-7)"},
    Rendered{"5e-324", "Number(5e-324)"}, Rendered{"1e-100", "Number(1e-100)"},
    Rendered{"1e100", "Number(1e+100)"},
    // Shortest digits that read back as the same double.
    Rendered{"0.30000000000000004", "Number(0.30000000000000004)"},
    Rendered{"3.0000000000000004e-1", "Number(0.30000000000000004)"},
    Rendered{"2.2250738585072014e-308", "Number(2.2250738585072014e-308)"}};
INSTANTIATE_TEST_SUITE_P(FloatingPoint, Rendering, testing::ValuesIn(rendering_floating_point));

// Plain tests can share the suite name with the parameterized ones, because those are registered
// under their prefix, such as Kinds/Rendering.
TEST(Rendering, ListRenderingHasNoArrayPrefix) {
  const auto result = json::parse(
      "{\"findings\":[{\"rule\":\"outside-scope\",\"line\":12,\"score\":0.5,\"tags\":[\"impl\"]}]}");
  ASSERT_TRUE(result.has_value());
  // The reference points into the tree held by result, which has to live as long as findings is
  // used.
  const json::Array& findings = *(*result)["findings"].as_array();
  EXPECT_EQ(json::render_list(findings),
            "[Object {\"line\": Number(12), \"rule\": String(\"outside-scope\"), \"score\": "
            "Number(0.5), \"tags\": Array [String(\"impl\")]}]");
  EXPECT_EQ(json::render_list({}), "[]");
  // Ties the two functions together: an array renders as its list with "Array " before it.
  EXPECT_EQ(json::render((*result)["findings"]), concat("Array ", json::render_list(findings)));
}

TEST(Rendering, NullValueAndMissingMembers) {
  EXPECT_EQ(json::render(json::Value()), "Null");
  const auto result = json::parse("[1]");
  ASSERT_TRUE(result.has_value());
  // Lookup by name in an array gives null, so it renders just as a null value does.
  EXPECT_EQ(json::render((*result)["schemaVersion"]), "Null");
}

struct RenderedError {
  json::ParseError error;
  std::string rendering;
};

// The errors are built by hand from code, line and column, so the wording is checked apart from
// the parser. Column 0 is rendered as it stands. The four backslashes in the control character row
// are two in the rendering, because a backslash is doubled there.
TEST(Rendering, ParseFailures) {
  const RenderedError rows[] = {
      {{json::ErrorCode::expected_value, 1, 1}, "Error(\"expected value\", line: 1, column: 1)"},
      {{json::ErrorCode::eof_while_parsing_value, 1, 0},
       "Error(\"EOF while parsing a value\", line: 1, column: 0)"},
      {{json::ErrorCode::trailing_characters, 2, 1},
       "Error(\"trailing characters\", line: 2, column: 1)"},
      {{json::ErrorCode::expected_colon, 10, 300}, "Error(\"expected `:`\", line: 10, column: 300)"},
      {{json::ErrorCode::control_character_while_parsing_string, 1, 3},
       "Error(\"control character (\\\\u0000-\\\\u001F) found while parsing a string\", line: 1, "
       "column: 3)"},
  };
  for (const RenderedError& row : rows) EXPECT_EQ(json::render(row.error), row.rendering);
}

TEST(Rendering, ParseFailureOfARealText) {
  const auto result = json::parse("{\"schemaVersion\": 1}\nINFO done\n");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(json::render(result.error()), "Error(\"trailing characters\", line: 2, column: 1)");
}

}  // namespace
