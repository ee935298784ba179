// What the reader's tests share beyond test texts: parsing a text that must be accepted, and the
// ends of the signed integer range.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.hpp"

namespace json::test {

inline constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
inline constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();

// The text parsed; a text that is refused fails the test with the text and the error, and gives
// null so that the test can go on.
inline json::Value parsed(const std::string& text) {
  auto result = json::parse(text);
  EXPECT_TRUE(result.has_value()) << text << ": " << json::render(result.error());
  return result ? std::move(*result) : json::Value();
}

// Parsing a copy of the text in place gives what parsing the text gives: the same value, or the
// same failure at the same line and column.
inline void expect_same_in_place(std::string_view text) {
  const auto whole = json::parse(text);
  std::string copy(text);
  const auto in_place = json::parse_in_place(copy);
  ASSERT_EQ(in_place.has_value(), whole.has_value()) << text;
  if (whole) {
    EXPECT_EQ(json::render(*in_place), json::render(*whole)) << text;
    return;
  }
  EXPECT_EQ(in_place.error().code, whole.error().code) << text;
  EXPECT_EQ(in_place.error().line, whole.error().line) << text;
  EXPECT_EQ(in_place.error().column, whole.error().column) << text;
}

}  // namespace json::test
