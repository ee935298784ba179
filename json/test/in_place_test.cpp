// Parsing in place: a long string stays in the text given up to the tree (decoded over its own
// bytes when it has escapes), a short one is stored in the tree, and a failure after or inside a
// string decoded in place points where it points in the text as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "parsed.hpp"
#include "text.hpp"

namespace {

using json::test::concat;
using json::test::expect_same_in_place;

bool inside(std::string_view part, const std::string& text) {
  return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

// A long body with a line feed escape every 50 bytes, so that its decoding holds line feeds where
// the text holds none.
std::string body_with_line_feeds(std::size_t size) {
  std::string body;
  while (body.size() < size) body += "REQ-B-000123 \\u2014 \\\"tagged\\\", not yet reviewed\\n";
  return body;
}

TEST(InPlace, LongStringsStayInTheTextAndShortOnesGoToTheTree) {
  const std::string plain(5000, 'p');
  const std::string escaped = body_with_line_feeds(6000);
  std::string text = concat("{\"plain\":\"", plain, "\",\"escaped\":\"", escaped,
                            "\",\"short\":\"a\\nb\",\"names\":{\"", escaped, "\":1}}");
  const std::string original = text;
  const auto parsed = json::parse_in_place(text);
  ASSERT_TRUE(parsed.has_value()) << json::render(parsed.error());
  const auto reference = json::parse(original);
  EXPECT_EQ(json::render(*parsed), json::render(*reference));

  const std::string_view kept = *(*parsed)["plain"].as_string();
  EXPECT_EQ(kept, plain);
  EXPECT_TRUE(inside(kept, text));
  const std::string_view decoded = *(*parsed)["escaped"].as_string();
  EXPECT_EQ(decoded, *(*reference)["escaped"].as_string());
  EXPECT_TRUE(inside(decoded, text));
  EXPECT_LT(decoded.size(), escaped.size());
  EXPECT_TRUE(inside((*parsed)["names"].as_object()->front().name(), text));
  const std::string_view short_string = *(*parsed)["short"].as_string();
  EXPECT_EQ(short_string, "a\nb");
  EXPECT_FALSE(inside(short_string, text));

  // A copy holds its own strings, and outlives the text.
  json::Value copy = (*parsed)["escaped"].copy();
  text.assign(text.size(), '#');
  EXPECT_EQ(*copy.as_string(), *(*reference)["escaped"].as_string());
}

// The line and column of a failure count the text as it was, not the line feeds that decoding
// wrote over it: after a long string, inside one after its decoding moved into the text, at the
// end of the text inside one, and after several.
TEST(InPlace, FailuresPointWhereTheyPointInTheTextAsItWas) {
  const std::string body = body_with_line_feeds(5000);
  const std::string texts[] = {
      concat("[\n  \"", body, "\",\n  x]"),
      concat("[\n  \"", body, "\\q\"]"),
      concat("[\n  \"", body, "\\u12"),
      concat("[\n  \"", body),
      concat("{\"a\":\n\"", body, "\",\n\"", body, "\"\n,\n\"b\": [1,\n2,]}"),
      concat("[\"", body, "\", \"", body, "\t\"]"),
  };
  for (const std::string& text : texts) {
    ASSERT_FALSE(json::parse(text).has_value());
    expect_same_in_place(text);
  }
}

// Around the size at which a string leaves the scratch buffer, with the escape on either side.
TEST(InPlace, AtTheEdgeOfTheScratchBufferTheValueIsTheSame) {
  for (std::size_t size = 4090; size <= 4100; ++size) {
    const std::string body(size, 'b');
    expect_same_in_place(concat("\"", body, "\""));
    expect_same_in_place(concat("[\"", body, "\\n\",\"", body, "\\u00e9x\"]"));
    expect_same_in_place(concat("\"\\ud83d\\ude00", body, "\""));
  }
}

}  // namespace
