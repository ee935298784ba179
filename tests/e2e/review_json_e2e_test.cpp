// The JSON report test run end to end against a fake tool: what it accepts, and each failure
// with its message exactly as the report shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_test_base.hpp"

namespace review::e2e {
namespace {

using namespace std::string_literals;

// Inside the raw string \n stays a backslash and an n, which is the JSON escape for a line break.
// The member has no comma or brace of its own, so each case places it where it wants. Both
// fragments the prompt cases look for are in it.
const std::string prompt_member = R"("agentPrompt":"# Tag placement review\nREQ-A-001 needs review")";
const std::string good_report = R"({"schemaVersion":1,"findings":[],)" + prompt_member + "}\n";

// A report of depth `levels`, the object itself counting as level 1.
std::string nested_report(int levels) {
  // The object is level 1, so 127 levels take 126 nested arrays. `levels` must be at least 2: 1
  // leaves "deep" without a value, and 0 turns -1 into a huge string length.
  return R"({"schemaVersion":1,"findings":[],)" + prompt_member + R"(,"deep":)" +
         std::string(static_cast<std::size_t>(levels - 1), '[') +
         std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}

// `exit_code` is what the fake tool returns, not what the test program does. `name` becomes part
// of a GoogleTest name, so it must be unique and hold only letters, digits and underscores.
struct JsonCase {
  const char* name;
  std::string out;
  int exit_code;
  std::string failure;  // empty: the test case passes
  std::string note{};   // the JSON field note of a failed check on a field; empty: none
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name in place
// of the raw bytes of the struct.
void PrintTo(const JsonCase& c, std::ostream* out) { *out << c.name; }

// Each version case adds the value found and then "\nexpected: 1".
const std::string schema_failure_prefix = "equality check failed\nactual:   ";

// A case shows only the first check that fails: schema_version_2 has no findings either, yet
// expects the version message alone. Columns count from 1: in second_document the first object
// takes 19 characters and a space follows, so the second starts at 21. For nesting_128_levels,
// `find` gives the 0-based start of "deep", 7 skips the key and colon, and 127 reaches the bracket
// that opens level 128, one past the deepest accepted.
const JsonCase json_cases[] = {
    {"plays_the_tool_well", good_report, 0, ""},
    {"other_members_in_any_order",
     R"({"zeta":{"x":[1.5,null]},)" + prompt_member + R"(,"findings":[],"alpha":true,"schemaVersion":1})", 0, ""},
    {"whitespace_around_the_document", " \t\r\n" + good_report + "\r\n\t \n", 0, ""},
    {"fragments_in_the_other_order",
     R"({"schemaVersion":1,"findings":[],"agentPrompt":"REQ-A-001 first, then Tag placement review"})", 0, ""},
    {"findings_twice_the_last_empty",
     R"({"schemaVersion":1,"findings":[1],"findings":[],)" + prompt_member + "}", 0, ""},
    {"invalid_utf8_inside_a_string",
     "{\"schemaVersion\":1,\"findings\":[],\"agentPrompt\":\"Tag placement review \xff REQ-A-001\"}", 0, ""},
    {"nesting_127_levels", nested_report(127), 0, ""},

    {"exit_code_2_with_a_valid_report", good_report, 2,
     "equality check failed\nactual:   Some(2)\nexpected: Some(0)"},
    {"trailing_log_line", good_report + "log: done\n", 0,
     R"(valid JSON: Error("trailing characters", line: 2, column: 1))"},
    {"second_document", R"({"schemaVersion":1} {})", 0,
     R"(valid JSON: Error("trailing characters", line: 1, column: 21))"},
    {"empty_output", "", 0, R"(valid JSON: Error("EOF while parsing a value", line: 1, column: 0))"},
    {"byte_order_mark", "\xEF\xBB\xBF" + good_report, 0,
     R"(valid JSON: Error("expected value", line: 1, column: 1))"},
    {"invalid_utf8_outside_a_string", "{\"schemaVersion\":1\xff}", 0,
     R"(valid JSON: Error("expected `,` or `}`", line: 1, column: 19))"},
    {"nesting_128_levels", nested_report(128), 0,
     R"(valid JSON: Error("recursion limit exceeded", line: 1, column: )" +
         std::to_string(nested_report(128).find("\"deep\":[") + 7 + 127) + ")"},

    {"schema_version_1_0", R"({"schemaVersion":1.0,"findings":[]})", 0,
     schema_failure_prefix + "Number(1.0)\nexpected: 1", "schemaVersion: Number(1.0)"},
    {"schema_version_1e0", R"({"schemaVersion":1e0,"findings":[]})", 0,
     schema_failure_prefix + "Number(1.0)\nexpected: 1", "schemaVersion: Number(1.0)"},
    {"schema_version_as_a_string", R"({"schemaVersion":"1","findings":[]})", 0,
     schema_failure_prefix + "String(\"1\")\nexpected: 1", "schemaVersion: String(\"1\")"},
    {"schema_version_2", R"({"schemaVersion":2})", 0, schema_failure_prefix + "Number(2)\nexpected: 1",
     "schemaVersion: Number(2)"},
    {"schema_version_missing", R"({"findings":[]})", 0, schema_failure_prefix + "Null\nexpected: 1",
     "schemaVersion: not there: the document has no member \"schemaVersion\""},
    {"report_is_an_array", R"([{"schemaVersion":1}])", 0, schema_failure_prefix + "Null\nexpected: 1",
     "schemaVersion: not there: the document is an array, not an object"},
    {"report_is_a_string", R"("schemaVersion")", 0, schema_failure_prefix + "Null\nexpected: 1",
     "schemaVersion: not there: the document is a string, not an object"},
    {"report_is_a_number", "1", 0, schema_failure_prefix + "Null\nexpected: 1",
     "schemaVersion: not there: the document is a number, not an object"},

    {"findings_missing", R"({"schemaVersion":1,)" + prompt_member + "}", 0, "findings is array"},
    {"findings_null", R"({"schemaVersion":1,"findings":null})", 0, "findings is array"},
    {"findings_an_object", R"({"schemaVersion":1,"findings":{}})", 0, "findings is array"},
    {"one_finding_with_sorted_members",
     R"({"schemaVersion":1,"findings":[{"stage":"impl","kind":"missing_stage","line":3,"ok":false}]})", 0,
     R"(review has no deterministic findings today: [Object {"kind": String("missing_stage"), )"
     R"("line": Number(3), "ok": Bool(false), "stage": String("impl")}])"},
    {"findings_twice_the_last_with_elements",
     R"({"schemaVersion":1,"findings":[],"findings":[null,"a\"b"]})", 0,
     R"(review has no deterministic findings today: [Null, String("a\"b")])"},

    {"prompt_missing", R"({"schemaVersion":1,"findings":[]})", 0, "agentPrompt is string"},
    {"prompt_not_a_string", R"({"schemaVersion":1,"findings":[],"agentPrompt":["Tag placement review"]})", 0,
     "agentPrompt is string"},
    {"prompt_with_neither_fragment", R"({"schemaVersion":1,"findings":[],"agentPrompt":"nothing"})", 0,
     R"(assertion failed: prompt.contains("Tag placement review"))"},
    {"prompt_title_in_lower_case",
     R"({"schemaVersion":1,"findings":[],"agentPrompt":"tag placement review REQ-A-001"})", 0,
     R"(assertion failed: prompt.contains("Tag placement review"))"},
    {"prompt_without_the_requirement",
     R"({"schemaVersion":1,"findings":[],"agentPrompt":"Tag placement review REQ-A-002"})", 0,
     R"(assertion failed: prompt.contains("REQ-A-001"))"},
};

// The fixture brings its own testing::Test base, so the parameter is added through
// WithParamInterface; TestWithParam would add a second one.
class JsonAgainstAFakeTool : public ReviewProgram, public ::testing::WithParamInterface<JsonCase> {};

// The fake tool is set up first, since the run starts it. The arguments it received are compared
// for passing and failing cases alike, then an empty `failure` picks which outcome is expected.
TEST_P(JsonAgainstAFakeTool, PassesOrFailsWithItsMessage) {
  const JsonCase& c = GetParam();
  set_fake_tool(c.out, c.exit_code);
  const ToolRun got = run_only(review_against_fake_tool(), json_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(fake_tool_arguments(), "review\n--json\n");
  if (c.failure.empty()) {
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << report;
    // The leading space and the commas pin the whole counts: "11 passed" would not match " 1
    // passed".
    EXPECT_TRUE(contains(got, " 1 passed, 0 failed,")) << report;
  } else {
    // 101 is the test program's own failure code, whatever the tool returned:
    // exit_code_2_with_a_valid_report expects it too.
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
    EXPECT_TRUE(contains(got, " 0 passed, 1 failed,")) << report;
    // The message stands whole after the line that names the test and the failed check.
    EXPECT_TRUE(contains(got, "test " + std::string(json_test_name) + " failed at ")) << report;
    // The search stops at the colon after the file name, so a check may move within that file
    // without breaking this test.
    EXPECT_TRUE(contains(got, "review_json_report.cpp:")) << report;
    // The line breaks on both sides make the message match as whole lines; extra text before or
    // after it on the same line fails the case.
    EXPECT_TRUE(contains(got, ":\n" + c.failure + "\n")) << "expected:\n" << c.failure << "\nreport:\n" << report;
    EXPECT_TRUE(contains(got, "failed tests:\n    " + std::string(json_test_name) + "\n")) << report;
    // A failed check of a JSON field names the field in a note; no other check adds one.
    if (c.note.empty()) {
      // Only the bare heading is searched for, so a note with any content fails the case.
      EXPECT_FALSE(contains(got, "--- JSON field ---")) << report;
    } else {
      EXPECT_TRUE(contains(got, "\n--- JSON field ---\n" + c.note + "\n")) << report;
    }
  }
  // The EXPECT macros do not leave the test, so this runs even after a mismatch above.
  expect_fixture_left_on_disk();
}

// Naming by case instead of index lets a single case be picked with a filter and keeps names
// steady when rows are added.
INSTANTIATE_TEST_SUITE_P(Outputs, JsonAgainstAFakeTool, ::testing::ValuesIn(json_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace review::e2e
