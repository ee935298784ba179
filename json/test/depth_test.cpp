// Nesting: 127 levels are accepted, a 128th is refused where it opens, and no input, however
// deep, exhausts the stack.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "text.hpp"
#include "json/json.hpp"

namespace {

using json::test::concat;
using json::test::printable;

// `depth` containers, each one level inside the one before, opened by the given openers in turn
// ("[" or "{\"k\":"), then closed again.
std::string nested(std::size_t depth, const std::string& pattern) {
  std::string open;
  std::string close;
  for (std::size_t i = 0; i < depth; ++i) {
    const bool object = pattern[i % pattern.size()] == 'o';
    open += object ? "{\"k\":" : "[";
    close.insert(close.begin(), object ? '}' : ']');
  }
  return concat(open, "0", close);
}

struct Nesting {
  std::string pattern;  // 'a' for an array level, 'o' for an object level
};

void PrintTo(const Nesting& n, std::ostream* os) { *os << n.pattern; }

class Depth : public testing::TestWithParam<Nesting> {};

TEST_P(Depth, HundredTwentySevenLevelsParse) {
  const auto result = json::parse(nested(127, GetParam().pattern));
  ASSERT_TRUE(result.has_value()) << json::render(result.error());
  // Walk down to the innermost value, which is the 0.
  const json::Value* v = &*result;
  std::size_t levels = 0;
  while (v->kind() == json::Kind::array || v->kind() == json::Kind::object) {
    v = v->kind() == json::Kind::array ? &v->as_array()->front() : &(*v)["k"];
    ++levels;
  }
  EXPECT_EQ(levels, 127u);
  EXPECT_EQ(*v, 0);
}

TEST_P(Depth, TheHundredTwentyEighthLevelIsRefusedWhereItOpens) {
  const std::string text = nested(128, GetParam().pattern);
  const auto result = json::parse(text);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, json::ErrorCode::recursion_limit_exceeded);
  EXPECT_EQ(result.error().line, 1u);
  // The opener of level 128 starts where the first 127 openers end.
  std::size_t column = 1;
  for (std::size_t i = 0; i < 127; ++i) {
    column += GetParam().pattern[i % GetParam().pattern.size()] == 'o' ? 5u : 1u;
  }
  EXPECT_EQ(result.error().column, column);
}

const Nesting depth_kinds[] = {Nesting{"a"}, Nesting{"o"}, Nesting{"ao"}, Nesting{"oaa"}};
INSTANTIATE_TEST_SUITE_P(Kinds, Depth, testing::ValuesIn(depth_kinds));

TEST(DeepInput, TheLimitHoldsInsideAReportAnywhere) {
  // The report object is level 1; a member holding 126 more levels is fine, 127 more is not.
  const std::string ok = concat("{\"schemaVersion\":1,\"deep\":", nested(126, "a"), ",\"findings\":[]}");
  EXPECT_TRUE(json::parse(ok).has_value());
  const std::string too_deep =
      concat("{\"schemaVersion\":1,\"findings\":[],\"deep\":", nested(127, "oa"), "}");
  const auto result = json::parse(too_deep);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, json::ErrorCode::recursion_limit_exceeded);
}

TEST(DeepInput, ContainersOneAfterAnotherDoNotAddUp) {
  std::string text = "[";
  for (int i = 0; i < 1000; ++i) text += concat(i ? "," : "", nested(100, "ao"));
  text += "]";
  const auto result = json::parse(text);
  ASSERT_TRUE(result.has_value()) << json::render(result.error());
  EXPECT_EQ(result->as_array()->size(), 1000u);
}

TEST(DeepInput, AMillionOpenBracketsEndInTheLimitNotACrash) {
  const auto arrays = json::parse(std::string(1'000'000, '['));
  ASSERT_FALSE(arrays.has_value());
  EXPECT_EQ(arrays.error().code, json::ErrorCode::recursion_limit_exceeded);
  EXPECT_EQ(arrays.error().column, 128u);

  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += "{\"\":";
  const auto result = json::parse(objects);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, json::ErrorCode::recursion_limit_exceeded);
  EXPECT_EQ(result.error().column, 127u * 4 + 1);
}

TEST(DeepInput, DeepTreesCopyRenderAndRelease) {
  const auto result = json::parse(nested(127, "oa"));
  ASSERT_TRUE(result.has_value());
  const json::Value copy = result->copy();
  EXPECT_EQ(json::render(copy), json::render(*result));
  EXPECT_TRUE(json::render(copy).starts_with("Object {\"k\": Array [Object {\"k\": Array ["));
}

}  // namespace
