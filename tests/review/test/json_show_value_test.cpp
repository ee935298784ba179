// The checks' equality with a JSON value: a failure shows the value by its rendering beside the
// expected integer, in the words the program's failure messages use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness/check.hpp"
#include "json/json.hpp"
#include "json_show_value.hpp"

namespace review {
namespace {

struct ShownCase {
  const char* text;  // an object whose member "v" is checked
  std::int64_t expected;
  std::string message;
};

TEST(JsonShowValue, AFailedEqualityShowsTheValueByItsRendering) {
  const ShownCase cases[] = {
      {R"({"v": 2})", 1, "equality check failed\nactual:   Number(2)\nexpected: 1"},
      {R"({"w": 1})", 1, "equality check failed\nactual:   Null\nexpected: 1"},
      {R"({"v": 1.0})", 1, "equality check failed\nactual:   Number(1.0)\nexpected: 1"},
      {R"({"v": "1"})", 1, "equality check failed\nactual:   String(\"1\")\nexpected: 1"},
      {R"({"v": [1]})", -1, "equality check failed\nactual:   Array [Number(1)]\nexpected: -1"},
      {R"({"v": 18446744073709551615})", -1,
       "equality check failed\nactual:   Number(18446744073709551615)\nexpected: -1"},
  };
  for (const ShownCase& c : cases) {
    const auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    const json::Value& report = *parsed;
    try {
      harness::check_eq(report["v"], c.expected);
      ADD_FAILURE() << "no check failed: " << c.text;
    } catch (const harness::CheckFailed& failed) {
      EXPECT_EQ(failed.message, c.message) << c.text;
    }
  }
}

TEST(JsonShowValue, AnEqualValuePasses) {
  const auto parsed = json::parse(R"({"schemaVersion": 1})");
  ASSERT_TRUE(parsed.has_value());
  const json::Value& report = *parsed;
  EXPECT_NO_THROW(harness::check_eq(report["schemaVersion"], std::int64_t{1}));
}

}  // namespace
}  // namespace review
