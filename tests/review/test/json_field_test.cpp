// Fields looked up with their paths: the path of each kind of lookup, why a missing field is
// missing, the note that names a compared field, and a failed check's message, which stays that
// of a plain value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "harness/check.hpp"
#include "json_show_value.hpp"

namespace review {
namespace {

const char* const document_text = R"({
  "schemaVersion": 2,
  "findings": [],
  "requirements": [{"id": "REQ-A-001", "tags": null}, {"id": 7}],
  "odd name": {"x\u001by": true},
  "agentPrompt": "Tag placement review"
})";

struct FieldCase {
  std::function<JsonField(const JsonField&)> look_up;
  std::string note;  // the note's text: the path, then what stood there
};

TEST(JsonField, NamesEachFieldByItsPathAndSaysWhatStandsThere) {
  const auto parsed = json::parse(document_text);
  ASSERT_TRUE(parsed.has_value());
  const JsonField report(*parsed);
  const FieldCase cases[] = {
      {[](const JsonField& r) { return r["schemaVersion"]; }, "schemaVersion: Number(2)\n"},
      {[](const JsonField& r) { return r["requirements"][0]["id"]; },
       "requirements[0].id: String(\"REQ-A-001\")\n"},
      {[](const JsonField& r) { return r["requirements"][1]["id"]; },
       "requirements[1].id: Number(7)\n"},
      {[](const JsonField& r) { return r["requirements"][0]["tags"]; },
       "requirements[0].tags: Null\n"},
      {[](const JsonField& r) { return r["findings"]; }, "findings: Array []\n"},
      // A name that is not a plain word is quoted, and nothing in it reaches a terminal.
      {[](const JsonField& r) { return r["odd name"]["x\x1by"]; },
       "[\"odd name\"][\"x\\u001by\"]: Bool(true)\n"},
      {[](const JsonField& r) { return r; },
       "(the document): " + json::render(*parsed) + "\n"},
      // Missing: a member, an element, a member of something that is no object, and everything
      // below a missing field, which is missing for the first reason.
      {[](const JsonField& r) { return r["schema_version"]; },
       "schema_version: not there: the document has no member \"schema_version\"\n"},
      {[](const JsonField& r) { return r["requirements"][2]["id"]; },
       "requirements[2].id: not there: requirements has 2 elements\n"},
      {[](const JsonField& r) { return r["findings"][0]; },
       "findings[0]: not there: findings has 0 elements\n"},
      {[](const JsonField& r) { return r["agentPrompt"]["text"]; },
       "agentPrompt.text: not there: agentPrompt is a string, not an object\n"},
      {[](const JsonField& r) { return r["requirements"]["id"]; },
       "requirements.id: not there: requirements is an array, not an object\n"},
      {[](const JsonField& r) { return r["schemaVersion"][0]; },
       "schemaVersion[0]: not there: schemaVersion is a number, not an array\n"},
      {[](const JsonField& r) { return r["requirements"][0]["tags"]["a"]; },
       "requirements[0].tags.a: not there: requirements[0].tags is null, not an object\n"},
      {[](const JsonField& r) { return r["missing"]["deeper"][3]; },
       "missing.deeper[3]: not there: the document has no member \"missing\"\n"},
  };
  for (const FieldCase& c : cases) {
    const JsonField field = c.look_up(report);
    EXPECT_EQ(json_field_note(field), c.note);
    // A missing field is null, as the reader's own lookup gives it.
    if (!field.absence().empty()) {
      EXPECT_TRUE(field.value().is_null()) << c.note;
    }
  }
}

TEST(JsonField, LooksUpAsTheReaderDoes) {
  const auto parsed = json::parse(R"({"a": {"b": 1}, "a": {"b": 2, "c": "text"}, "list": [1, [2]]})");
  ASSERT_TRUE(parsed.has_value());
  const JsonField report(*parsed);
  EXPECT_EQ(&report["a"]["b"].value(), &(*parsed)["a"]["b"]) << "the last of a repeated name";
  EXPECT_EQ(report["a"]["b"], 2);
  EXPECT_EQ(*report["a"]["c"].as_string(), "text");
  EXPECT_EQ(report["list"].as_array()->size(), 2U);
  EXPECT_EQ(report["list"][1][0], 2);
  EXPECT_EQ(report["a"].as_array(), nullptr);
  EXPECT_FALSE(report["list"].as_string());
}

// The failure message is that of a plain value; the note names the field.
TEST(JsonField, AFailedCheckKeepsItsMessageAndNamesTheFieldInANote) {
  const auto parsed = json::parse(R"({"schemaVersion": 2, "v": 1.0})");
  ASSERT_TRUE(parsed.has_value());
  const JsonField report(*parsed);
  const std::pair<JsonField, std::string> cases[] = {
      {report["schemaVersion"], "equality check failed\nactual:   Number(2)\nexpected: 1"},
      {report["v"], "equality check failed\nactual:   Number(1.0)\nexpected: 1"},
      {report["w"], "equality check failed\nactual:   Null\nexpected: 1"},
  };
  for (const auto& [field, message] : cases) {
    try {
      harness::check_eq(field, std::int64_t{1});
      ADD_FAILURE() << "no check failed: " << message;
    } catch (const harness::CheckFailed& failed) {
      EXPECT_EQ(failed.message, message);
    }
    EXPECT_EQ(show_value(field), json::render(field.value()));
  }
  EXPECT_NO_THROW(harness::check_eq((*parsed)["schemaVersion"], std::int64_t{2}));
  EXPECT_NO_THROW(harness::check_eq(report["schemaVersion"], std::int64_t{2}));
}

}  // namespace
}  // namespace review
