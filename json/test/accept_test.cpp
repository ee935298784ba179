// Texts the reader accepts: one value of each kind with only the four whitespace characters
// around it, numbers classified at the 64-bit edges, strings with every escape, objects sorted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "parsed.hpp"
#include "text.hpp"
#include "json/json.hpp"

namespace {

using json::test::concat;
using json::test::i64_min;
using json::test::parsed;
using json::test::printable;

using json::Kind;
using json::NumberKind;

// A row pairs a text with the exact string json::render must return for its tree, so that one
// string comparison covers kind, value, nesting and member order together.
struct Accepted {
  std::string text;
  std::string rendering;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Accepted. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Accepted& a, std::ostream* os) { *os << printable(a.text); }

class Acceptance : public testing::TestWithParam<Accepted> {};

// Each row is checked twice, once through parsed() against its rendering and once by
// expect_same_in_place on the same text, so a row added to a table below gets both checks with no
// further code.
TEST_P(Acceptance, GivesTheValueOfTheText) {
  EXPECT_EQ(json::render(parsed(GetParam().text)), GetParam().rendering);
  json::test::expect_same_in_place(GetParam().text);
}

const Accepted acceptance_every_kind[] = {
    Accepted{"null", "Null"}, Accepted{"true", "Bool(true)"}, Accepted{"false", "Bool(false)"},
    Accepted{"0", "Number(0)"}, Accepted{"-7", "Number(-7)"}, Accepted{"2.5", "Number(2.5)"},
    Accepted{"\"\"", "String(\"\")"}, Accepted{"\"abc\"", "String(\"abc\")"},
    Accepted{"[]", "Array []"}, Accepted{"{}", "Object {}"},
    Accepted{"[1,[2,[]],{}]", "Array [Number(1), Array [Number(2), Array []], Object {}]"},
    Accepted{"{\"a\":{\"b\":[null]}}", "Object {\"a\": Object {\"b\": Array [Null]}}"}};
// The tables share one test body and differ by prefix and row index: the text 0, fourth in the
// table, runs as EveryKind/Acceptance.GivesTheValueOfTheText/3. Inserting a row renumbers the ones
// after it.
INSTANTIATE_TEST_SUITE_P(EveryKind, Acceptance, testing::ValuesIn(acceptance_every_kind));

// Whitespace is tried at each place the grammar allows it: before and after the whole value, on
// both sides of commas and colons, and between the brackets of an empty container.
const Accepted acceptance_whitespace[] = {
    Accepted{"\n{}\n", "Object {}"}, Accepted{" \t\r\n1 \t\r\n", "Number(1)"},
    Accepted{"[ 1 , 2 ]", "Array [Number(1), Number(2)]"},
    Accepted{"{ \"a\" \r\n: \t1 , \"b\" : [ ] }", "Object {\"a\": Number(1), \"b\": Array []}"},
    Accepted{"[\n]", "Array []"}, Accepted{"{\t}", "Object {}"}};
INSTANTIATE_TEST_SUITE_P(Whitespace, Acceptance, testing::ValuesIn(acceptance_whitespace));

const Accepted acceptance_strings[] = {
    Accepted{"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"",
             "String(\"\\\" \\\\ / \\u0008 \\u000c \\n \\r \\t\")"},
    Accepted{"\"\\u0041\\u00e9\\u20AC\"", "String(\"A\xC3\xA9\xE2\x82\xAC\")"},
    Accepted{"\"\\ud83d\\ude00\"", "String(\"\xF0\x9F\x98\x80\")"},
    Accepted{"\"\\uDBFF\\uDFFF\"", "String(\"\xF4\x8F\xBF\xBF\")"},
    Accepted{"\"\\u0000\"", "String(\"\\u0000\")"},
    Accepted{"\"\\u007f\x7f\"", "String(\"\\u007f\\u007f\")"},
    Accepted{"\"caf\xC3\xA9 \xEF\xBF\xBD 'x' \x7F\"", "String(\"caf\xC3\xA9 \xEF\xBF\xBD 'x' \\u007f\")"},
    Accepted{"\"a rather long plain string that is read in words\"",
             "String(\"a rather long plain string that is read in words\")"},
    Accepted{"\"escapes \\n after a long plain run and then more plain text\\t\"",
             "String(\"escapes \\n after a long plain run and then more plain text\\t\")"}};
INSTANTIATE_TEST_SUITE_P(Strings, Acceptance, testing::ValuesIn(acceptance_strings));

const Accepted acceptance_objects[] = {
    // Held in byte order of the names, whatever the order of the text.
    Accepted{"{\"b\":1,\"a\":2,\"B\":3,\"\":4,\"ab\":5}",
             "Object {\"\": Number(4), \"B\": Number(3), \"a\": Number(2), \"ab\": Number(5), "
             "\"b\": Number(1)}"},
    Accepted{"{\"\xC3\xA9\":1,\"z\":2}", "Object {\"z\": Number(2), \"\xC3\xA9\": Number(1)}"},
    // The last of a repeated name is held.
    Accepted{"{\"a\":1,\"a\":2}", "Object {\"a\": Number(2)}"},
    Accepted{"{\"x\":[1],\"b\":0,\"x\":[],\"a\":0,\"x\":null}",
             "Object {\"a\": Number(0), \"b\": Number(0), \"x\": Null}"},
    Accepted{"{\"findings\":[1],\"findings\":[]}", "Object {\"findings\": Array []}"},
    Accepted{"{\"k\\u0041\":1,\"kA\":2}", "Object {\"kA\": Number(2)}"},
    Accepted{"{\"a\\nb\":1}", "Object {\"a\\nb\": Number(1)}"}};
INSTANTIATE_TEST_SUITE_P(Objects, Acceptance, testing::ValuesIn(acceptance_objects));

// Only the value field that matches kind is compared; the other two are filled with 0 and are not
// read by the test.
struct Classified {
  std::string text;
  NumberKind kind;
  std::uint64_t unsigned_value;
  std::int64_t signed_value;
  double double_value;
};

void PrintTo(const Classified& c, std::ostream* os) { *os << printable(c.text); }

class Classification : public testing::TestWithParam<Classified> {};

TEST_P(Classification, KeepsIntegersExactAndMakesTheRestDoubles) {
  const Classified& c = GetParam();
  const json::Value v = parsed(c.text);
  // Both assertions leave the test on a mismatch, so number_kind() is dereferenced only for a
  // number, and the accessor chosen by the switch matches the kind the value really has.
  ASSERT_EQ(v.kind(), Kind::number);
  ASSERT_EQ(*v.number_kind(), c.kind);
  switch (c.kind) {
    case NumberKind::unsigned_integer:
      EXPECT_EQ(v.as_unsigned(), c.unsigned_value);
      break;
    case NumberKind::signed_integer:
      EXPECT_EQ(v.as_signed(), c.signed_value);
      break;
    case NumberKind::floating_point:
      // The comparison is exact, with no tolerance, because the tables demand the nearest double
      // and not merely a close one.
      EXPECT_EQ(v.as_double(), c.double_value);
      // -0.0 == 0.0 is true, so the sign needs its own check; without it the rows for -0 and
      // -1e-400 would also pass with a positive zero.
      EXPECT_EQ(std::signbit(v.as_double()), std::signbit(c.double_value));
      break;
  }
}

constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();

// An integer without a minus sign is unsigned however small it is, and a negative one is signed
// down to -2^63; one step beyond either range it becomes a double, so -9223372036854775809 rounds
// to -2^63. -0 is a double because no integer can keep its sign, and a fraction or exponent makes
// a double even of a whole value such as 1E2. The lowest signed value is written i64_min because
// C++ reads -9223372036854775808 as a minus applied to a literal too large for a signed 64-bit
// type.
const Classified classification_edges[] = {
    Classified{"0", NumberKind::unsigned_integer, 0, 0, 0},
    Classified{"1", NumberKind::unsigned_integer, 1, 0, 0},
    Classified{"9223372036854775807", NumberKind::unsigned_integer, 9223372036854775807u, 0, 0},
    Classified{"9223372036854775808", NumberKind::unsigned_integer, 9223372036854775808u, 0, 0},
    Classified{"18446744073709551615", NumberKind::unsigned_integer, u64_max, 0, 0},
    Classified{"18446744073709551616", NumberKind::floating_point, 0, 0, 18446744073709551616.0},
    Classified{"99999999999999999999", NumberKind::floating_point, 0, 0, 1e20},
    Classified{"-1", NumberKind::signed_integer, 0, -1, 0},
    Classified{"-9223372036854775807", NumberKind::signed_integer, 0, -9223372036854775807, 0},
    Classified{"-9223372036854775808", NumberKind::signed_integer, 0, i64_min, 0},
    Classified{"-9223372036854775809", NumberKind::floating_point, 0, 0, -9223372036854775808.0},
    Classified{"-18446744073709551616", NumberKind::floating_point, 0, 0, -18446744073709551616.0},
    Classified{"-0", NumberKind::floating_point, 0, 0, -0.0},
    Classified{"-0.0", NumberKind::floating_point, 0, 0, -0.0},
    Classified{"0.0", NumberKind::floating_point, 0, 0, 0.0},
    Classified{"1.0", NumberKind::floating_point, 0, 0, 1.0},
    Classified{"1e0", NumberKind::floating_point, 0, 0, 1.0},
    Classified{"1E2", NumberKind::floating_point, 0, 0, 100.0},
    Classified{"1e+2", NumberKind::floating_point, 0, 0, 100.0},
    Classified{"25e-1", NumberKind::floating_point, 0, 0, 2.5},
    Classified{"-1.5E-3", NumberKind::floating_point, 0, 0, -0.0015}};
INSTANTIATE_TEST_SUITE_P(Edges, Classification, testing::ValuesIn(classification_edges));

// Above 2^53 = 9007199254740992 doubles are 2 apart, so ...993 lies halfway between ...992 and
// ...994. With .0 it goes to the even ...992, and with any later nonzero digit to ...994, even
// when that digit follows 1000 zeros; without a point it stays an exact integer. The last two rows
// both equal 1, although their digits taken without the exponent would overflow or vanish in a
// double. A zero stays zero whatever its exponent.
const Classified classification_rounding[] = {
    Classified{"0.1", NumberKind::floating_point, 0, 0, 0.1},
    Classified{"1.7976931348623157e308", NumberKind::floating_point, 0, 0,
               std::numeric_limits<double>::max()},
    Classified{"2.2250738585072011e-308", NumberKind::floating_point, 0, 0,
               2.2250738585072009e-308},
    Classified{"4.9e-324", NumberKind::floating_point, 0, 0,
               std::numeric_limits<double>::denorm_min()},
    Classified{"1e-320", NumberKind::floating_point, 0, 0, 9.99988867182683e-321},
    // Below half the smallest subnormal the nearest double is zero; that is no overflow.
    Classified{"2.4e-324", NumberKind::floating_point, 0, 0, 0.0},
    Classified{"-1e-400", NumberKind::floating_point, 0, 0, -0.0},
    Classified{"1e-99999999999999999999999", NumberKind::floating_point, 0, 0, 0.0},
    Classified{"0e99999999999999999999999", NumberKind::floating_point, 0, 0, 0.0},
    // Halfway between two doubles: ties go to the even one, anything above goes up.
    Classified{"9007199254740993", NumberKind::unsigned_integer, 9007199254740993u, 0, 0},
    Classified{"9007199254740993.0", NumberKind::floating_point, 0, 0, 9007199254740992.0},
    Classified{"9007199254740993.0000000000000000000000000000001", NumberKind::floating_point, 0,
               0, 9007199254740994.0},
    Classified{concat("9007199254740993", std::string(1000, '0'), "1e-1001"),
               NumberKind::floating_point, 0, 0, 9007199254740994.0},
    Classified{concat("1", std::string(400, '0'), "e-400"), NumberKind::floating_point, 0, 0, 1.0},
    Classified{concat("0.", std::string(400, '0'), "1e+401"), NumberKind::floating_point, 0, 0, 1.0}};
INSTANTIATE_TEST_SUITE_P(Rounding, Classification, testing::ValuesIn(classification_rounding));

TEST(Numbers, VeryLongDigitStringsAreReadExactly) {
  // A million digits: read in one pass, correctly rounded, without running out of anything.
  const std::string halfway_and_a_bit = concat("9007199254740993.", std::string(1'000'000, '0'), "1");
  // The last digit alone decides the result: a reader that dropped digits after some length would
  // see an exact tie and return 9007199254740992.
  EXPECT_EQ(parsed(halfway_and_a_bit).as_double(), 9007199254740994.0);
  const std::string tiny = concat("0.", std::string(1'000'000, '0'), "1");
  const json::Value zero = parsed(tiny);
  ASSERT_EQ(*zero.number_kind(), NumberKind::floating_point);
  // Too small is accepted as zero, while too large, just below, is an error.
  EXPECT_EQ(zero.as_double(), 0.0);
  const auto huge = json::parse(std::string(1'000'000, '7'));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().code, json::ErrorCode::number_out_of_range);
  // The column is that of the last digit, since the size is judged once the whole number has been
  // read.
  EXPECT_EQ(huge.error().column, 1'000'000u);
}

TEST(Strings, HoldTheirDecodedText) {
  const json::Value v = parsed("[\"a\\u0000b\", \"\\u00e9\", \"\\\"q\\\"\"]");
  const json::Array& a = *v.as_array();
  ASSERT_EQ(a.size(), 3u);
  // The length is passed explicitly because building the string from the bare literal would stop
  // at the zero byte and give only a.
  EXPECT_EQ(*a[0].as_string(), std::string("a\0b", 3));
  EXPECT_EQ(*a[1].as_string(), "\xC3\xA9");
  EXPECT_EQ(*a[2].as_string(), "\"q\"");
}

TEST(Strings, VeryLongStringsAreHeldWhole) {
  std::string body(3'000'000, 'x');
  // Each pair replaces two x bytes by the two bytes of é, so the text stays valid UTF-8 and keeps
  // its size. The last pair lands at 2999000 and 2999001, inside the body; a size one above a
  // multiple of 1000 would write past the last character.
  for (std::size_t i = 0; i < body.size(); i += 1000) body[i] = '\xC3', body[i + 1] = '\xA9';
  const json::Value plain = parsed(concat("\"", body, "\""));
  EXPECT_EQ(*plain.as_string(), body);
  // An escape at each end means the long plain run both starts after an escape and stops at one,
  // unlike the first text, which has none.
  const json::Value escaped = parsed(concat("\"\\n", body, "\\t\""));
  EXPECT_EQ(*escaped.as_string(), concat("\n", body, "\t"));
}

TEST(Arrays, HoldTheirElementsInOrder) {
  const json::Value v = parsed("[3, \"two\", [1], {\"a\": true}, null, -1, 0.5]");
  const json::Array& a = *v.as_array();
  // A wrong size ends the test here, before the fixed indices below could reach past the end.
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(*a[1].as_string(), "two");
  EXPECT_EQ(a[2].as_array()->size(), 1u);
  EXPECT_EQ(*a[3]["a"].as_bool(), true);
  EXPECT_TRUE(a[4].is_null());
  EXPECT_EQ(a[5], -1);
  EXPECT_EQ(a[6].as_double(), 0.5);
}

TEST(Arrays, LargeArraysInsideLargeArraysKeepEveryElement) {
  // Sizes around the parser's internal block of 4096 elements, nested so that inner arrays open
  // and close while the outer one is half collected.
  const std::size_t sizes[] = {4095, 4096, 4097, 1, 10000, 0, 8193};
  // The outer array alternates an index with an inner array, [0,[...],1,[...],...,-1]. The closing
  // -1 lets every round end in a comma without leaving a trailing one.
  std::string text = "[";
  for (std::size_t a = 0; a < std::size(sizes); ++a) {
    text += concat(std::to_string(a), ",[");
    for (std::size_t i = 0; i < sizes[a]; ++i) text += concat(i ? "," : "", std::to_string(i));
    text += "],";
  }
  text += "-1]";
  const json::Value v = parsed(text);
  const json::Array& outer = *v.as_array();
  // Seven sizes give 2 * 7 + 1 = 15 elements: a pair for each size and the final -1.
  ASSERT_EQ(outer.size(), 2 * std::size(sizes) + 1);
  for (std::size_t a = 0; a < std::size(sizes); ++a) {
    // Entry a sits at 2 * a and its array right after it: for a = 4 the value 4 is outer[8] and
    // the 10000 elements are in outer[9]. An inner array that took elements from the outer one
    // would shift these positions.
    EXPECT_EQ(outer[2 * a], static_cast<std::int64_t>(a));
    const json::Array& inner = *outer[2 * a + 1].as_array();
    ASSERT_EQ(inner.size(), sizes[a]);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      // ASSERT stops at the first wrong element, where EXPECT could print thousands of lines; the
      // streamed indices tell which one it was.
      ASSERT_EQ(inner[i], static_cast<std::int64_t>(i)) << a << " " << i;
    }
  }
  EXPECT_EQ(outer.back(), -1);
}

TEST(Strings, RepeatedAndCollidingShortStringsKeepTheirOwnText) {
  // Short strings are shared within a tree; each value must still show its own text.
  std::vector<std::string> expected;
  std::string text = "[";
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20000; ++i) {
      // Round 0 uses each number once; later rounds take i or its mirror 19999 - i, so the same
      // texts return at other places. In round 1, i = 2 gives s2 again and i = 1 gives s19998.
      std::string s = concat("s", std::to_string(i % (round + 1) == 0 ? i : 19999 - i));
      // Every seventh string grows by up to 39 letters, so lengths vary: i = 7 gives s7 with seven
      // x in round 0 and s19992 with seven x in the two later rounds.
      if (i % 7 == 0) s += std::string(static_cast<std::size_t>(i % 40), 'x');
      // expected is still empty only for the first string, which is what leaves out its comma, so
      // the push must come after this line.
      text += concat(expected.empty() ? "\"" : ",\"", s, "\"");
      expected.push_back(s);
    }
  }
  text += "]";
  const json::Value v = parsed(text);
  const json::Array& a = *v.as_array();
  ASSERT_EQ(a.size(), expected.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(*a[i].as_string(), expected[i]) << i;
}

// Each empty array closes before the next opens, so nesting never passes two levels and the depth
// limit plays no part, however many there are.
TEST(Arrays, ManyElementsOneAfterTheOther) {
  std::string text = "[";
  for (int i = 0; i < 100000; ++i) text += (i ? ",[]" : "[]");
  text += "]";
  const json::Value v = parsed(text);
  EXPECT_EQ(v.as_array()->size(), 100000u);
}

}  // namespace
