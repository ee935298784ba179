// How checks show values: every kind of value that == compares has a text, the messages of
// check_eq and HARNESS_CHECK, and the rows that HARNESS_TEST makes.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "failure_of.hpp"
#include "harness/check.hpp"
#include "harness/show_value.hpp"
#include "harness/test_case.hpp"

namespace show_value_test {

// Checks the text that show_value gives for many kinds of value, and how that text ends up in the
// messages of failed checks. The types below differ in what they offer for display: an
// enumeration's underlying type, an own show_value, a stream operator or nothing but equality.
// Failing checks run inside failure_of, which hands back the message for comparison. The last part
// defines two tests with HARNESS_TEST and examines the rows and the registry made from them,
// including their line numbers, so the layout of those lines is part of what is tested.
enum class Colour : std::uint8_t { red = 1, blue = 7 };
enum Plain { below = -2 };
// Underlying types that are shown otherwise than as numbers.
enum class Letter : char { x = 'x' };
enum class Byte : unsigned char { top = 255 };
enum class Signed : signed char { low = -3 };
enum class Wide : char32_t { smile = U'\U0001F600' };
enum class Flag : bool { on = true };

// Compared, but with no way to be shown.
struct Opaque {
  // Two objects with different values are unequal yet have the same text, which lets a failed
  // check print two identical lines.
  int value;
  bool operator==(const Opaque&) const = default;
};

struct Streamed {
  int value;
  bool operator==(const Streamed&) const = default;
};
// It lies in the namespace of Streamed, so argument-dependent lookup finds it from inside the
// harness templates.
std::ostream& operator<<(std::ostream& out, const Streamed& v) { return out << "Streamed#" << v.value; }

// Its own show_value wins over its operator<<.
struct Both {
  bool operator==(const Both&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Both& /*v*/) { return out << "by stream"; }
std::string show_value(const Both& /*v*/) { return "by show_value"; }

using harness::test::failure_of;

TEST(ShowValueOfAnyType, WritesFloatingPointInTheShortestFormThatReadsBack) {
  using harness::show_value;
  EXPECT_EQ(show_value(0.1), "0.1");
  EXPECT_EQ(show_value(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(show_value(2.0), "2");
  // The sign of a negative zero is kept, although -0.0 == 0.0 holds.
  EXPECT_EQ(show_value(-0.0), "-0");
  EXPECT_EQ(show_value(1e300), "1e+300");
  // The float is written at its own precision; widened to double first, it would come out as
  // 0.10000000149011612.
  EXPECT_EQ(show_value(0.1F), "0.1");
  EXPECT_EQ(show_value(0.5L), "0.5");
  EXPECT_EQ(show_value(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(show_value(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(show_value(std::nan("")), "nan");
  for (const double v : {std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::max(), 1.0 / 7.0}) {
    const std::string text = show_value(v);
    // A failed from_chars leaves read unchanged, and none of the values tried is 0, so a text that
    // cannot be parsed fails the comparison as well.
    double read = 0;
    std::from_chars(text.data(), text.data() + text.size(), read);
    EXPECT_EQ(read, v) << text;
  }
}

TEST(ShowValueOfAnyType, WritesEnumerationsByTheirValue) {
  EXPECT_EQ(harness::show_value(Colour::blue), "7");
  EXPECT_EQ(harness::show_value(below), "-2");
}

TEST(ShowValueOfAnyType, WritesEnumerationsOfAnyUnderlyingTypeByTheirNumber) {
  // Each value must become an integer before it is written: a char would otherwise print as the
  // letter x instead of 120, and a bool as true instead of 1.
  EXPECT_EQ(harness::show_value(Letter::x), "120");
  EXPECT_EQ(harness::show_value(Byte::top), "255");
  EXPECT_EQ(harness::show_value(Signed::low), "-3");
  EXPECT_EQ(harness::show_value(Wide::smile), "128512");
  EXPECT_EQ(harness::show_value(Flag::on), "1");
  // The value 'y' has no enumerator, but the fixed underlying type makes it valid, and it is shown
  // by number like any other.
  EXPECT_EQ(failure_of([] { harness::check_eq(Letter::x, Letter{'y'}); }),
            "equality check failed\nactual:   120\nexpected: 121");
}

TEST(ShowValueOfAnyType, WritesUtf8TextAsText) {
  // The expected text is an ordinary literal, so it matches only when the compiler encodes those
  // as UTF-8.
  EXPECT_EQ(harness::show_value(std::u8string(u8"\u00e9t\u00e9")), "\"\u00e9t\u00e9\"");
  EXPECT_EQ(harness::show_value(std::u8string_view(u8"a\"\n")), R"("a\"\n")");
  EXPECT_EQ(harness::show_value(u8"lit"), R"("lit")");
  // Bytes that are not UTF-8 are escaped as in any other text.
  const std::u8string broken{static_cast<char8_t>(0xff), u8'a'};
  EXPECT_EQ(harness::show_value(broken), R"("\xffa")");
  EXPECT_EQ(harness::show_value(std::vector<std::u8string>{u8"a", u8"b"}), R"(["a", "b"])");
  EXPECT_EQ(failure_of([] { harness::check_eq(std::u8string(u8"\u00e9"), u8"e"); }),
            "equality check failed\nactual:   \"\u00e9\"\nexpected: \"e\"");
}

TEST(ShowValueOfAnyType, WritesTheAlternativeOfAVariant) {
  using Choice = std::variant<int, std::string, long>;
  // The int and the long both read "1"; only the index tells them apart. Variants with different
  // alternatives are unequal, so without it the failed check below would show the same text twice.
  EXPECT_EQ(harness::show_value(Choice(1)), "1 (alternative 0)");
  EXPECT_EQ(harness::show_value(Choice(std::string("a"))), R"("a" (alternative 1))");
  EXPECT_EQ(harness::show_value(Choice(1L)), "1 (alternative 2)");
  EXPECT_EQ(harness::show_value(std::variant<std::monostate, int>()), "monostate (alternative 0)");
  EXPECT_EQ(harness::show_value(std::optional<std::variant<Colour>>(Colour::red)),
            "Some(1 (alternative 0))");
  EXPECT_EQ(failure_of([] { harness::check_eq(Choice(1), Choice(1L)); }),
            "equality check failed\nactual:   1 (alternative 0)\nexpected: 1 (alternative 2)");

  // One that lost its value while an exception was thrown by the new alternative's constructor.
  // (Not trivially copyable, or the library builds the new alternative aside first.)
  struct Throws {
    explicit Throws(int /*unused*/) { throw 1; }
    std::string held;
  };
  std::variant<int, Throws> valueless;
  try {
    // The int held before is destroyed, then the constructor throws, which leaves the variant with
    // no alternative at all.
    valueless.emplace<Throws>(0);
  } catch (int) {
  }
  // Without this state the next check would test the ordinary rendering, so the test stops if the
  // variant still holds a value.
  ASSERT_TRUE(valueless.valueless_by_exception());
  EXPECT_EQ(harness::show_value(valueless), "(a variant without a value)");
}

TEST(ShowValueOfAnyType, QuotesCharactersAndTextWithTheEscapes) {
  struct Case {
    std::string shown;
    std::string_view expected;
  };
  // A single quote is escaped in a character and a double quote in a string. Control bytes such as
  // \x1b become visible escapes, so shown text cannot change a terminal's colours. A char32_t is
  // written as its code point with at least four hexadecimal digits, hence U+00E9 but U+1F600.
  const std::vector<Case> cases = {
      {harness::show_value('a'), "'a'"},
      {harness::show_value('\n'), R"('\n')"},
      {harness::show_value('\''), R"('\'')"},
      {harness::show_value('\x01'), R"('\x01')"},
      {harness::show_value(static_cast<char>(0x80)), R"('\x80')"},
      {harness::show_value(u8'z'), "'z'"},
      {harness::show_value(U'\u00e9'), "U+00E9"},
      {harness::show_value(U'\U0001F600'), "U+1F600"},
      {harness::show_value(std::string("say \"hi\"\t")), R"("say \"hi\"\t")"},
      {harness::show_value(std::string_view("\x1b[0m")), R"("\x1b[0m")"},
      {harness::show_value("literal"), R"("literal")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST(ShowValueOfAnyType, WritesTheElementsOfRangesAndTheMembersOfTuples) {
  using harness::show_value;
  EXPECT_EQ(show_value(std::vector<int>{1, 2, 3}), "[1, 2, 3]");
  EXPECT_EQ(show_value(std::vector<int>{}), "[]");
  EXPECT_EQ(show_value(std::vector<std::string>{"a", "b"}), R"(["a", "b"])");
  EXPECT_EQ(show_value(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]");
  EXPECT_EQ(show_value(std::array<double, 2>{0.5, 2.0}), "[0.5, 2]");
  // A map is shown as a range whose elements are pairs, so brackets hold parentheses, and the
  // string inside is quoted as it would be alone.
  EXPECT_EQ(show_value(std::map<int, std::string>{{1, "one"}}), R"([(1, "one")])");
  EXPECT_EQ(show_value(std::pair<int, std::string>(1, "a")), R"((1, "a"))");
  EXPECT_EQ(show_value(std::tuple<int, double, bool>(1, 0.25, true)), "(1, 0.25, true)");
  EXPECT_EQ(show_value(std::tuple<>()), "()");
  EXPECT_EQ(show_value(std::optional<double>(0.25)), "Some(0.25)");
  EXPECT_EQ(show_value(std::optional<Colour>()), "None");
  EXPECT_EQ(show_value(std::nullopt), "None");
  EXPECT_EQ(show_value(nullptr), "nullptr");
}

TEST(ShowValueOfAnyType, TakesATypesOwnRenderingFirstThenItsStreamOutput) {
  using harness::show_value;
  EXPECT_EQ(show_value(Streamed{4}), "Streamed#4");
  EXPECT_EQ(show_value(Both{}), "by show_value");
  EXPECT_EQ(show_value(std::vector<Both>(1)), "[by show_value]");
  // A path is a range of paths: shown by its stream output, not as itself for ever.
  EXPECT_EQ(show_value(std::filesystem::path("a")), R"("a")");
}

TEST(ShowValueOfAnyType, NamesTheTypeOfAValueWithoutARendering) {
  // The text includes the qualified type name, so renaming the type or its namespace changes what
  // is expected here.
  EXPECT_EQ(harness::show_value(Opaque{1}),
            "(a value of type show_value_test::Opaque that has no rendering)");
  EXPECT_EQ(harness::show_value(std::optional<Opaque>(Opaque{1})),
            "Some((a value of type show_value_test::Opaque that has no rendering))");
}

TEST(CheckEqOfAnyType, ShowsBothValuesOfAFailedCheck) {
  // The caller's message replaces the standard first line. The shortest text that reads back keeps
  // all the digits that tell 0.1 + 0.2 from 0.3.
  EXPECT_EQ(failure_of([] { harness::check_eq(0.1 + 0.2, 0.3, "sum"); }),
            "sum\nactual:   0.30000000000000004\nexpected: 0.3");
  EXPECT_EQ(failure_of([] { harness::check_eq(Colour::red, Colour::blue); }),
            "equality check failed\nactual:   1\nexpected: 7");
  EXPECT_EQ(failure_of([] { harness::check_eq(std::vector<int>{1, 2}, std::vector<int>{1, 3}); }),
            "equality check failed\nactual:   [1, 2]\nexpected: [1, 3]");
  EXPECT_EQ(failure_of([] { harness::check_eq(Opaque{1}, Opaque{2}); }),
            "equality check failed\n"
            "actual:   (a value of type show_value_test::Opaque that has no rendering)\n"
            "expected: (a value of type show_value_test::Opaque that has no rendering)");
  // Equality alone decides: a type that cannot be shown still passes when its values are equal.
  EXPECT_EQ(failure_of([] { harness::check_eq(Opaque{1}, Opaque{1}); }), "(no failure)");
}

TEST(HarnessCheck, FailsWithTheConditionsTextAtItsLine) {
  int evaluated = 0;
  // The offset counts down to the HARNESS_CHECK line, so no line may be added or removed between
  // the two. In that check ++evaluated gives 1, which is not 2, so the right side is skipped; a
  // count of exactly 1 afterwards shows that the condition ran once. The comma in std::pair<int,
  // int> must come through the macro whole.
  const std::uint_least32_t expected_line = __LINE__ + 2;
  try {
    HARNESS_CHECK(++evaluated == 2 && std::pair<int, int>(1, 2).first == 1);
  } catch (const harness::CheckFailed& failed) {
    EXPECT_EQ(failed.message,
              "assertion failed: ++evaluated == 2 && std::pair<int, int>(1, 2).first == 1");
    EXPECT_EQ(failed.location.line(), expected_line);
    EXPECT_EQ(evaluated, 1);
    EXPECT_NO_THROW(HARNESS_CHECK(evaluated == 1));
    return;
  }
  FAIL() << "HARNESS_CHECK did not throw";
}

// Both macro test bodies count here, so whoever runs them must reset it first to rely on the
// number.
int macro_bodies_run = 0;

// The next line must hold the first HARNESS_TEST, and the second must follow directly, as the
// tests below expect the lines first_test_line and first_test_line + 1.
constexpr std::uint64_t first_test_line = __LINE__ + 1;
HARNESS_TEST(macro_test_that_passes) { ++macro_bodies_run; }
HARNESS_TEST(macro_test_that_fails) {
  ++macro_bodies_run;
  HARNESS_CHECK(macro_bodies_run == 0);
}

// The rows keep the order of the arguments, so index 0 is the passing test and index 1 the failing
// one.
constexpr auto macro_rows = harness::registry_of(macro_test_that_passes_entry,
                                                 macro_test_that_fails_entry);
static_assert(macro_rows.size() == 2);

TEST(HarnessTest, MakesARowWithTheNameItsPlaceAndTheBody) {
  const harness::TestEntry& row = *macro_rows[0];
  EXPECT_EQ(&row, &macro_test_that_passes_entry);
  EXPECT_EQ(row.name, "macro_test_that_passes");
  EXPECT_EQ(row.source_path, harness::source_path_of(__FILE__).view());
  EXPECT_TRUE(row.source_path.ends_with("show_value_test.cpp")) << row.source_path;
  EXPECT_EQ(row.start_line, first_test_line);
  // Columns count from 1 and point at the name: "HARNESS_TEST(" has 13 characters, so the name
  // starts at 14. It is 22 characters long, which puts end_col at 36, one past its last character.
  EXPECT_EQ(row.start_col, std::string_view("HARNESS_TEST(").size() + 1);
  EXPECT_EQ(row.end_line, first_test_line);
  EXPECT_EQ(row.end_col, row.start_col + row.name.size());
  EXPECT_EQ(row.kind, harness::TestKind::unit);
  EXPECT_FALSE(row.ignore);

  macro_bodies_run = 0;
  EXPECT_TRUE(row.body().has_value());
  EXPECT_EQ(macro_bodies_run, 1);
  // The counter is 1 by now and the body raises it to 2, so its check fails. The failure leaves
  // the body as an exception, which is why the returned result can be discarded.
  EXPECT_EQ(failure_of([] { (void)macro_rows[1]->body(); }),
            "assertion failed: macro_bodies_run == 0");
  EXPECT_EQ(macro_rows[1]->start_line, first_test_line + 1);
}

// The only HARNESS_TEST rows of this program are the two above: registered_tests() has both, in
// ascending order of their names, and is the same registry at every call.
TEST(HarnessTest, RegistersEveryRowOfTheProgramInAscendingNameOrder) {
  const harness::Registry registered = harness::registered_tests();
  // The rows are compared as pointers, so the registry must refer to the entries themselves.
  // Sorting by name puts the failing test first, the reverse of the order in which the two are
  // defined.
  const std::vector<const harness::TestEntry*> rows(registered.begin(), registered.end());
  EXPECT_EQ(rows, (std::vector<const harness::TestEntry*>{&macro_test_that_fails_entry,
                                                          &macro_test_that_passes_entry}));
  EXPECT_EQ(harness::registered_tests().data(), registered.data());
}

}  // namespace show_value_test
