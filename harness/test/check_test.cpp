// The check helpers of test bodies: what they throw, where they say it happened, and how they
// show values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "harness/check.hpp"

namespace {

TEST(ShowValue, RendersEachKindOfValue) {
  using harness::show_value;
  EXPECT_EQ(show_value(0), "0");
  EXPECT_EQ(show_value(-42), "-42");
  EXPECT_EQ(show_value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(show_value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(show_value(static_cast<std::int8_t>(-5)), "-5");
  EXPECT_EQ(show_value(static_cast<std::uint16_t>(65535)), "65535");
  EXPECT_EQ(show_value(true), "true");
  EXPECT_EQ(show_value(false), "false");
  EXPECT_EQ(show_value(std::string_view("a \"b\"\n")), R"("a \"b\"\n")");
  EXPECT_EQ(show_value(std::string("text")), R"("text")");
  EXPECT_EQ(show_value(std::optional<int>(1)), "Some(1)");
  EXPECT_EQ(show_value(std::optional<int>()), "None");
  EXPECT_EQ(show_value(std::optional<std::string>("x")), R"(Some("x"))");
}

TEST(ShowValue, ShowsACharacterPointerAsTextNotAsBool) {
  using harness::show_value;
  EXPECT_EQ(show_value("literal"), R"("literal")");
  const char* pointer = "pointer";
  EXPECT_EQ(show_value(pointer), R"("pointer")");
  const char* none = nullptr;
  EXPECT_EQ(show_value(none), "null");
}

TEST(EqualityMessage, PutsMessageActualAndExpectedOnLinesOfTheirOwn) {
  EXPECT_EQ(harness::equality_message("exit code", "Some(1)", "Some(0)"),
            "exit code\nactual:   Some(1)\nexpected: Some(0)");
  EXPECT_EQ(harness::equality_message("", "1", "2"), "equality check failed\nactual:   1\nexpected: 2");
}

TEST(Check, ThrowsOnlyWhenTheConditionFails) {
  EXPECT_NO_THROW(harness::check(true, "never shown"));
  const std::uint_least32_t expected_line = __LINE__ + 2;
  try {
    harness::check(false, "findings is array");
  } catch (const harness::CheckFailed& failed) {
    EXPECT_EQ(failed.message, "findings is array");
    EXPECT_EQ(failed.location.line(), expected_line);
    EXPECT_TRUE(std::string_view(failed.location.file_name()).ends_with("check_test.cpp"))
        << failed.location.file_name();
    EXPECT_GT(failed.location.column(), 0U);
    return;
  }
  FAIL() << "check did not throw";
}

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

}  // namespace
