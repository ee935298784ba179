// The one parser of whole numbers: what it takes, what it calls malformed and where it stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "text/number.hpp"

namespace {

using harness::internal::NumberError;
using harness::internal::parse_whole_number;

// Serves as the limit where a case is not about the limit; the tables spell it out as
// 18446744073709551615.
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// The limit is inclusive and applies to the value, not to the number of digits: "0010" passes a
// limit of 10, and zeros before the largest value do not make it overflow.
TEST(ParseWholeNumber, TakesDecimalDigitsWithOrWithoutLeadingZeros) {
  struct Case {
    const char* text;
    std::uint64_t max;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"0", largest, 0},
      {"00", largest, 0},
      {"000", 0, 0},
      {"7", largest, 7},
      {"007", largest, 7},
      {"10", 10, 10},
      {"0010", 10, 10},
      {"9223372036854", 9223372036854, 9223372036854},
      {"18446744073709551615", largest, largest},
      {"000000000000000000000018446744073709551615", largest, largest},
  };
  for (const Case& c : cases) {
    const auto value = parse_whole_number(c.text, c.max);
    // GoogleTest evaluates the streamed text only when the assertion fails, so error() is not
    // called on a result that holds a value.
    ASSERT_TRUE(value) << c.text << ": " << value.error().reason;
    EXPECT_EQ(*value, c.value) << c.text;
  }
}

// Most cases are one above their limit. 18446744073709551616 is one more than the type can hold
// and would wrap to 0, so the parser has to notice the overflow before it happens.
TEST(ParseWholeNumber, RefusesAValueAboveTheLargestNamingIt) {
  struct Case {
    const char* text;
    std::uint64_t max;
    const char* reason;
  };
  const Case cases[] = {
      {"1", 0, "the number is larger than 0"},
      {"11", 10, "the number is larger than 10"},
      {"0011", 10, "the number is larger than 10"},
      {"20", 19, "the number is larger than 19"},
      {"9223372036855", 9223372036854, "the number is larger than 9223372036854"},
      {"18446744073709551616", largest, "the number is larger than 18446744073709551615"},
      {"99999999999999999999999", largest, "the number is larger than 18446744073709551615"},
  };
  for (const Case& c : cases) {
    const auto value = parse_whole_number(c.text, c.max);
    ASSERT_FALSE(value) << c.text << " gave " << *value;
    EXPECT_EQ(value.error().kind, NumberError::Kind::too_large) << c.text;
    EXPECT_EQ(value.error().reason, c.reason) << c.text;
  }
}

// Nothing is trimmed, and malformed wins over too large: the long row of nines passes the limit
// well before its final x, so the parser must look at the remaining characters even then.
TEST(ParseWholeNumber, RefusesAnythingButDigitsAsMalformed) {
  // Last: an Arabic-Indic digit three, which is a digit to Unicode but not to the harness.
  for (const char* text : {"", "-1", "+1", " 1", "1 ", "1\n", "0x10", "1e3", "1.0", "1_000",
                           "99999999999999999999999x", "\xd9\xa3"}) {
    const auto value = parse_whole_number(text, largest);
    ASSERT_FALSE(value) << text << " gave " << *value;
    EXPECT_EQ(value.error().kind, NumberError::Kind::malformed) << text;
    EXPECT_EQ(value.error().reason, "expected a whole number") << text;
  }
}

// Worker counts and shard counts are both read by this one rule.
TEST(ParseCount, TakesOnlyWholeNumbersAboveZero) {
  EXPECT_EQ(harness::internal::parse_count("1"), 1U);
  EXPECT_EQ(harness::internal::parse_count("64"), 64U);
  // The braces refuse a narrowing conversion, so this compiles only where size_t has 64 bits.
  EXPECT_EQ(harness::internal::parse_count("18446744073709551615"),
            std::size_t{18446744073709551615ULL});
  EXPECT_EQ(harness::internal::parse_count("007"), 7U);
  EXPECT_EQ(harness::internal::parse_count("0018446744073709551615"),
            std::size_t{18446744073709551615ULL});
  // Zero is refused in each spelling here, although parse_whole_number takes "0" and "00".
  for (const char* bad : {"", "0", "00", "-3", "3.5", "3 ", "0x10", "1e3", "\xd9\xa3"}) {
    EXPECT_FALSE(harness::internal::parse_count(bad)) << bad;
  }
}

}  // namespace
