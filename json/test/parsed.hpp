// What the reader's tests share beyond test texts: parsing a text that must be accepted, and the
// ends of the signed integer range.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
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

}  // namespace json::test
