// The check helpers of test bodies: what they throw, where they say it happened, and how they
// show values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure_of.hpp"
#include "harness/check.hpp"

namespace {

TEST(ShowValue, RendersEachKindOfValue) {
  using harness::show_value;
  EXPECT_EQ(show_value(0), "0");
  EXPECT_EQ(show_value(-42), "-42");
  // Both ends of the 64-bit range appear in full, so neither a signed nor an unsigned value may
  // pass through a narrower type or one of the other signedness on its way to text.
  EXPECT_EQ(show_value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(show_value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // std::int8_t is a character type to a stream, so it has to be widened first: -5 must appear as
  // a number and not as a single raw byte.
  EXPECT_EQ(show_value(static_cast<std::int8_t>(-5)), "-5");
  EXPECT_EQ(show_value(static_cast<std::uint16_t>(65535)), "65535");
  EXPECT_EQ(show_value(true), "true");
  EXPECT_EQ(show_value(false), "false");
  // Text is quoted and escaped, which keeps a line break inside a value from breaking up the
  // message. In the raw literal the expected text holds a backslash and an n, not a line break.
  EXPECT_EQ(show_value(std::string_view("a \"b\"\n")), R"("a \"b\"\n")");
  EXPECT_EQ(show_value(std::string("text")), R"("text")");
  // The value inside an optional follows the same rules as one outside it, so the string further
  // down keeps its quotes within Some(...).
  EXPECT_EQ(show_value(std::optional<int>(1)), "Some(1)");
  EXPECT_EQ(show_value(std::optional<int>()), "None");
  EXPECT_EQ(show_value(std::optional<std::string>("x")), R"(Some("x"))");
}

// A pointer converts to bool by a built-in conversion, which overload resolution prefers to the
// user-defined one to std::string_view. Without handling of its own, a literal would be shown as
// true.
TEST(ShowValue, ShowsACharacterPointerAsTextNotAsBool) {
  using harness::show_value;
  EXPECT_EQ(show_value("literal"), R"("literal")");
  const char* pointer = "pointer";
  EXPECT_EQ(show_value(pointer), R"("pointer")");
  // Null has to be recognised before any character is read. It is shown without quotes, which
  // tells it apart from the text "null".
  const char* none = nullptr;
  EXPECT_EQ(show_value(none), "null");
}

// The extra spaces after "actual:" line the two values up, so that a small difference is easy to
// spot.
TEST(EqualityMessage, PutsMessageActualAndExpectedOnLinesOfTheirOwn) {
  EXPECT_EQ(harness::equality_message("exit code", "Some(1)", "Some(0)"),
            "exit code\nactual:   Some(1)\nexpected: Some(0)");
  // An empty message gives way to a general heading, so the first line is never blank.
  EXPECT_EQ(harness::equality_message("", "1", "2"), "equality check failed\nactual:   1\nexpected: 2");
}

TEST(Check, ThrowsOnlyWhenTheConditionFails) {
  EXPECT_NO_THROW(harness::check(true, "never shown"));
  // The offset of two counts from this line to the call inside the try block. A line added between
  // them breaks the location check below.
  const std::uint_least32_t expected_line = __LINE__ + 2;
  try {
    harness::check(false, "findings is array");
  } catch (const harness::CheckFailed& failed) {
    EXPECT_EQ(failed.message, "findings is array");
    EXPECT_EQ(failed.location.line(), expected_line);
    // Only the end of the path is compared, because the directory part depends on how the compiler
    // was given the file.
    EXPECT_TRUE(std::string_view(failed.location.file_name()).ends_with("check_test.cpp"))
        << failed.location.file_name();
    EXPECT_GT(failed.location.column(), 0U);
    // Returning from the handler is what passes the test; the FAIL below is reached only when
    // nothing was thrown.
    return;
  }
  FAIL() << "check did not throw";
}

// The reported line must be that of the call in this test, not one inside the helper, so the
// distance from __LINE__ to the call matters here too.
TEST(Fail, ThrowsWithTheCallersLocation) {
  const std::uint_least32_t expected_line = __LINE__ + 2;
  try {
    harness::fail("run binary: No such file or directory");
  } catch (const harness::CheckFailed& failed) {
    EXPECT_EQ(failed.message, "run binary: No such file or directory");
    EXPECT_EQ(failed.location.line(), expected_line);
    return;
  }
  FAIL() << "fail did not throw";
}

TEST(CheckEq, PassesEqualValuesAndDescribesUnequalOnes) {
  EXPECT_NO_THROW(harness::check_eq(std::optional<int>(0), std::optional<int>(0), "same"));
  // The two sides may have different types, and the message may be left out.
  EXPECT_NO_THROW(harness::check_eq(std::string("abc"), "abc"));
  // A call over two lines is placed at its first line.
  const std::uint_least32_t expected_line = __LINE__ + 2;
  try {
    harness::check_eq(std::optional<int>(1), std::optional<int>(0),
                      "review with no deterministic findings should exit 0");
  } catch (const harness::CheckFailed& failed) {
    EXPECT_EQ(failed.message,
              "review with no deterministic findings should exit 0\n"
              "actual:   Some(1)\n"
              "expected: Some(0)");
    EXPECT_EQ(failed.location.line(), expected_line);
    return;
  }
  FAIL() << "check_eq did not throw";
}

// The expected side arrives as a character array and must still be shown as quoted text, just like
// the std::string beside it.
TEST(CheckEq, ShowsStringLiteralsAsText) {
  try {
    harness::check_eq(std::string("actual text"), "expected text");
  } catch (const harness::CheckFailed& failed) {
    EXPECT_EQ(failed.message,
              "equality check failed\nactual:   \"actual text\"\nexpected: \"expected text\"");
    return;
  }
  FAIL() << "check_eq did not throw";
}

using harness::test::failure_of;

// Whether check_eq lets the values through: the pair of them, as they stand, and the other way
// round, since the comparison must not depend on which side a value is on.
template <class A, class E>
bool passes(const A& actual, const E& expected) {
  // Each direction runs on its own, and the text "(no failure)" stands for a call that did not
  // throw.
  const bool forward = failure_of([&] { harness::check_eq(actual, expected); }) == "(no failure)";
  const bool backward = failure_of([&] { harness::check_eq(expected, actual); }) == "(no failure)";
  // The conjunction below is false even if only one direction fails, which would satisfy an
  // EXPECT_FALSE in the caller. This expectation exposes such a one-sided result.
  EXPECT_EQ(forward, backward) << "the comparison depends on the side";
  return forward && backward;
}

TEST(CheckEq, ComparesCharacterArraysByTheirCharactersAndNoFurther) {
  // Without a terminator: compared by all of their characters, and shown by them alone (reading
  // on to a null character would run past the arrays).
  const char buf[3] = {'a', 'b', 'c'};
  // The difference sits in the last element, so a comparison that stops one character early would
  // miss it.
  const char other[3] = {'a', 'b', 'd'};
  const char same[3] = {'a', 'b', 'c'};
  EXPECT_FALSE(passes(buf, other));
  EXPECT_TRUE(passes(buf, same));
  EXPECT_EQ(failure_of([&] { harness::check_eq(buf, other); }),
            "equality check failed\nactual:   \"abc\"\nexpected: \"abd\"");
  // Up to the first null character when there is one, as C text ends there.
  const char terminated[8] = "abc";
  // The array has eight elements but counts as three characters, because the rest are null. The
  // sizes of the arrays therefore play no part in the result.
  EXPECT_TRUE(passes(terminated, "abc"));
  EXPECT_TRUE(passes(terminated, buf));
  EXPECT_TRUE(passes(terminated, std::string("abc")));
  EXPECT_TRUE(passes(terminated, std::string_view("abc")));
  EXPECT_FALSE(passes(terminated, "abcd"));
  // "ab" is a prefix of the array, so comparing only as many characters as the shorter side has
  // would wrongly pass.
  EXPECT_FALSE(passes(buf, std::string("ab")));
  EXPECT_EQ(harness::show_value(terminated), "\"abc\"");
  // A std::string with an array that has no terminator, which the string's == would read past.
  EXPECT_FALSE(passes(std::string("abcd"), buf));
  // UTF-8 character arrays follow the same rule and have no terminator here either.
  const char8_t u8_buf[2] = {u8'h', u8'i'};
  EXPECT_TRUE(passes(u8_buf, std::u8string(u8"hi")));
  EXPECT_FALSE(passes(u8_buf, u8"ho"));
  // Arrays of other elements compare by their elements, not by their addresses.
  const int numbers[3] = {1, 2, 3};
  // Equal contents at a different address: a comparison of decayed pointers would fail here.
  const int same_numbers[3] = {1, 2, 3};
  const int other_numbers[3] = {1, 2, 4};
  EXPECT_TRUE(passes(numbers, same_numbers));
  EXPECT_FALSE(passes(numbers, other_numbers));
  // Each row is compared as text of its own. The second rows both end at their null character
  // after 'd', so the differing 'x' and 'y' behind it do not count.
  const char rows[2][3] = {{'a', 'b', 'c'}, {'d', '\0', 'x'}};
  const char same_rows[2][3] = {{'a', 'b', 'c'}, {'d', '\0', 'y'}};
  EXPECT_TRUE(passes(rows, same_rows));
}

TEST(CheckEq, ComparesCharacterPointersAsText) {
  const std::string text = "abc";
  std::string writable = "abc";
  // This points into a separate buffer with the same characters, so equality can come only from
  // the text and not from the address.
  char* mutable_pointer = writable.data();
  const char* other_place = "abc";
  EXPECT_TRUE(passes(text.c_str(), "abc"));
  EXPECT_TRUE(passes(mutable_pointer, other_place));
  EXPECT_TRUE(passes(mutable_pointer, text));
  EXPECT_FALSE(passes(text.c_str(), "abd"));
  // One text is the beginning of the other, so the end of the shorter one has to count as a
  // difference.
  EXPECT_FALSE(passes(text.c_str(), "ab"));
  // A null pointer equals only a null pointer.
  const char* none = nullptr;
  char* also_none = nullptr;
  EXPECT_TRUE(passes(none, also_none));
  EXPECT_TRUE(passes(none, nullptr));
  // Null and empty text are different values, although both have no characters to show.
  EXPECT_FALSE(passes(none, ""));
  EXPECT_FALSE(passes(none, std::string()));
  EXPECT_FALSE(passes(text.c_str(), nullptr));
  EXPECT_EQ(failure_of([&] { harness::check_eq(none, "abc"); }),
            "equality check failed\nactual:   null\nexpected: \"abc\"");
  // The character takes two bytes in UTF-8, and both must come through the comparison and the
  // rendering unchanged.
  const char8_t* u8_pointer = u8"\u00e9";
  EXPECT_TRUE(passes(u8_pointer, std::u8string_view(u8"\u00e9")));
  EXPECT_EQ(harness::show_value(u8_pointer), "\"\u00e9\"");
}

TEST(CheckEq, ComparesWholeNumbersByTheirValuesWhateverTheirSignedness) {
  // The built-in == would convert -1 to unsigned, giving 4294967295, and call the two equal.
  EXPECT_FALSE(passes(-1, 4294967295U));
  EXPECT_FALSE(passes(std::int64_t{-1}, std::numeric_limits<std::uint64_t>::max()));
  // Both values have the bit pattern 0xFF, but one means -1 and the other 255.
  EXPECT_FALSE(passes(static_cast<std::int8_t>(-1), static_cast<std::uint8_t>(255)));
  // Plain char may be signed or unsigned: the left side is -1 or 255 accordingly, and neither
  // equals 4294967295.
  EXPECT_FALSE(passes(static_cast<char>(-1), 4294967295U));
  EXPECT_TRUE(passes(4, 4U));
  EXPECT_TRUE(passes(std::int64_t{-7}, -7));
  EXPECT_TRUE(passes(std::numeric_limits<std::uint64_t>::max(),
                     std::numeric_limits<std::uint64_t>::max()));
  EXPECT_TRUE(passes('a', 97));
  EXPECT_EQ(failure_of([] { harness::check_eq(-1, 4294967295U); }),
            "equality check failed\nactual:   -1\nexpected: 4294967295");
}

TEST(CheckEq, ComparesFloatingPointExactlyAlsoWithWholeNumbers) {
  // The sum is 0.30000000000000004 as a double, and no tolerance is applied. The next case has
  // only halves and quarters, which are exact in binary.
  EXPECT_FALSE(passes(0.1 + 0.2, 0.3));
  EXPECT_TRUE(passes(0.5 + 0.25, 0.75));
  EXPECT_TRUE(passes(-0.0, 0.0));
  EXPECT_FALSE(passes(std::nan(""), std::nan("")));
  // Widening 0.1F to double keeps its rounding error, giving about 0.1000000015, which is not the
  // double nearest to 0.1.
  EXPECT_FALSE(passes(0.1F, 0.1));
  EXPECT_TRUE(passes(2.0, 2));
  EXPECT_TRUE(passes(2.0F, 2U));
  // Converting 2.5 to int would drop the fraction and make the two equal.
  EXPECT_FALSE(passes(2.5, 2));
  EXPECT_FALSE(passes(-1.0, 4294967295U));
  // 2^53 + 1 becomes 2^53 as a double: == would call them equal.
  EXPECT_FALSE(passes(9007199254740992.0, std::int64_t{9007199254740993}));
  EXPECT_TRUE(passes(9007199254740992.0, std::int64_t{9007199254740992}));
  // 2^64 is past every std::uint64_t, though the largest one becomes 2^64 as a double.
  EXPECT_FALSE(passes(18446744073709551616.0, std::numeric_limits<std::uint64_t>::max()));
  // The lowest 64-bit value is -2^63, a power of two and thus exact as a double, so the boundary
  // itself still has to pass.
  EXPECT_TRUE(passes(-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()));
  EXPECT_FALSE(passes(std::numeric_limits<double>::infinity(),
                      std::numeric_limits<std::int64_t>::max()));
  // NaN has no integer value, so it must be turned away before any conversion to a whole number.
  EXPECT_FALSE(passes(std::nan(""), 0));
}

TEST(CheckNear, AllowsTheDifferenceGivenAndNoMore) {
  EXPECT_NO_THROW(harness::check_near(0.1 + 0.2, 0.3, 1e-12));
  // The bound is inclusive: the difference is exactly 0.5, with no rounding in any of the three
  // values.
  EXPECT_NO_THROW(harness::check_near(1.0, 1.5, 0.5));
  // Infinity minus infinity is NaN, so equal values have to pass without relying on their
  // difference.
  EXPECT_NO_THROW(harness::check_near(std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity(), 0.0));
  EXPECT_NO_THROW(harness::check_near(0.1F, 0.1F, 1e-6F));
  EXPECT_EQ(failure_of([] { harness::check_near(1.0, 1.5, 0.25, "ratio"); }),
            "ratio\nactual:   1\nexpected: 1.5, within 0.25\ndifference: 0.5");
  // Every ordered comparison with NaN is false. The check must therefore ask whether the
  // difference is within the bound; asking whether it exceeds the bound would let NaN through.
  EXPECT_EQ(failure_of([] { harness::check_near(std::nan(""), 0.0, 1.0); }),
            "near-equality check failed\nactual:   nan\nexpected: 0, within 1\ndifference: nan");
  // The difference between opposite infinities is itself infinite and exceeds even this huge
  // bound. Only the fact of a failure is checked, not its wording.
  EXPECT_NE(failure_of([] {
              harness::check_near(std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 1e300);
            }),
            "(no failure)");
  EXPECT_NE(failure_of([] { harness::check_near(1.0, std::nan(""), 1e300); }), "(no failure)");
}

}  // namespace
