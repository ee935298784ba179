// The tests' JSON reader: values compare as the parser compares them, a missing part is null, and
// a stream's bad line fails the test that reads it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "json_lines.hpp"

namespace {

using testkit::Value;

// Exercises JSON values and the line reader through their public calls, parsing small literals and
// comparing the results with values built in C++. The table here settles equality first, since the
// later tests compare looked-up parts by it. Those tests then cover lookups that find nothing,
// reads of the wrong kind, and streams with good and bad events.
TEST(JsonValue, ComparesAsTheParserDoesWhateverTheKindOfNumberOrTheOrderOfMembers) {
  struct Case {
    const char* json;
    // Filled by the implicit constructors: 1, 1U and 1.0 become a signed, an unsigned and a
    // floating number, and each must equal the parsed 1, while the parsed true must differ from 1.
    Value value;
    bool equal;
  };
  const Case cases[] = {
      {"1", 1, true},
      {"1", 1U, true},
      {"1", 1.0, true},
      {"-1", -1, true},
      {"0.01", 0.01, true},
      {"2", 1, false},
      {"\"run\"", "run", true},
      {"\"run\"", std::string("run"), true},
      {"\"run\"", std::string_view("ru"), false},
      {"true", true, true},
      {"true", 1, false},
      {"null", nullptr, true},
      {"0", nullptr, false},
      {"[]", Value::array(), true},
      {R"({"a":1,"b":[2,"x"]})", Value::object({{"b", Value::parse(R"([2,"x"])")}, {"a", 1}}), true},
      {R"({"a":1})", Value::object({{"a", 1}, {"b", nullptr}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Value::parse(c.json) == c.value, c.equal) << c.json << " against " << c.value;
  }
}

TEST(JsonValue, AMissingMemberOrElementIsNull) {
  const Value report = Value::parse(R"({"name":"a","list":[1,{"k":"v"}],"n":3})");
  EXPECT_EQ(report["list"][1]["k"], "v");
  EXPECT_EQ(report["list"].size(), 2U);
  EXPECT_EQ(report.size(), 3U);
  EXPECT_EQ(report["missing"], nullptr);
  EXPECT_EQ(report["list"][2], nullptr);
  EXPECT_EQ(report["n"]["k"], nullptr) << "a number has no members";
  // The literal 0 picks the index overload, as size_t needs no user-defined conversion.
  EXPECT_EQ(report[0], nullptr) << "an object has no elements";
  EXPECT_EQ(report["n"].size(), 0U);
  EXPECT_TRUE(report.contains("n"));
  // "k" sits deeper, inside the list, and contains looks at the value's own members only.
  EXPECT_FALSE(report.contains("k"));
  EXPECT_EQ(report.value("name", "none"), "a");
  EXPECT_EQ(report.value("title", "none"), "none");
  EXPECT_EQ(report["n"].integer(), 3);
  EXPECT_EQ(report["n"].unsigned_integer(), 3U);
  EXPECT_TRUE(report["n"].is_number_unsigned());
  // Members are written in key order, not in the parsed order name, list, n.
  EXPECT_EQ(report.dump(), R"({"list":[1,{"k":"v"}],"n":3,"name":"a"})");
}

TEST(JsonValue, AReadOfTheWrongKindThrows) {
  const Value report = Value::parse(R"({"n":-3,"s":"x","f":0.5})");
  EXPECT_THROW((void)report["n"].string(), std::invalid_argument);
  EXPECT_THROW((void)report["n"].unsigned_integer(), std::invalid_argument);
  EXPECT_THROW((void)report["s"].integer(), std::invalid_argument);
  EXPECT_THROW((void)report["f"].integer(), std::invalid_argument);
  // The lookup itself yields null; the throw comes from reading that null as a string.
  EXPECT_THROW((void)report["missing"].string(), std::invalid_argument);
  EXPECT_THROW((void)report.value("n", ""), std::invalid_argument);
  EXPECT_THROW((void)Value::parse(R"({"a":)"), std::invalid_argument);
  EXPECT_THROW((void)Value::parse("1 2"), std::invalid_argument);
}

TEST(JsonLines, ReadsOneEventPerLine) {
  const auto lines = testkit::json_lines("{\"event\":\"started\"}\n[1]\n");
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0]["event"], "started");
  EXPECT_EQ(lines[1], Value::parse("[1]"));
  EXPECT_TRUE(testkit::json_lines("").empty());
}

TEST(JsonLines, ALineThatIsNotJsonOrHasNoLineFeedFailsTheTest) {
  // The macro passes only on exactly one non-fatal failure holding the given text, so the good
  // first line must add none.
  EXPECT_NONFATAL_FAILURE((void)testkit::json_lines("{}\n{\"a\"\n"), "{\"a\"");
  EXPECT_NONFATAL_FAILURE((void)testkit::json_lines("{}\n{}"), "every event ends its line");
}

}  // namespace
