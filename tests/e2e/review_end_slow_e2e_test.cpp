// A tool that hangs, under --end-slow: the test case that runs it is ended at its end-after limit
// with what the tool printed, and fails with a message that names the limit and the time taken;
// the other test case goes on, and the console report, the JUnit file and the JSON stream are
// written as for any failure. Without --end-slow the same setting changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_test_base.hpp"
#include "json_lines.hpp"
#include "text_pattern.hpp"

namespace review::e2e {
namespace {

using testkit::json_lines;

// What the text report test's tool prints before it hangs, and the JSON report test's whole
// report, which passes: the tool hangs only in the run without --json.
const std::string passing_json_report =
    R"({"schemaVersion":1,"findings":[],"agentPrompt":"Tag placement review of REQ-A-001"})"
    "\n";

// The limit, in milliseconds. It is the only thing that ends the hung tool, which waits ten
// minutes; everything else has many times its need before it: the hung tool prints at its start,
// and the other test case's whole run (the program's, the tool's) ends well within it. At the
// tool's own margin that run once took 0.54 s against a limit of 0.5 s on a loaded machine.
constexpr int end_after_ms = 6 * MG_TOOL_PRINTS_WITHIN_MS;
const std::string end_after = std::to_string(end_after_ms);
// "3.000000" for 3000 ms: the form in which the message gives the limit.
std::string limit_seconds() {
  const std::string ms = std::to_string(end_after_ms % 1000);
  return std::to_string(end_after_ms / 1000) + "." + std::string(3 - ms.size(), '0') + ms + "000";
}

class HungTool : public ReviewProgram {
 protected:
  void SetUp() override {
    ReviewProgram::SetUp();
    set_fake_tool(passing_json_report, 0, "loading the cache\n");
    set_environment("MG_FAKE_TOOL_HANG_WITHOUT", "--json");
    set_environment("TEST_TIME_LIMITS", "integration=0:0:" + end_after);
  }
  void TearDown() override {
    unset_environment("TEST_TIME_LIMITS");
    set_environment("MG_FAKE_TOOL_HANG_WITHOUT", "");
    set_environment("MG_FAKE_TOOL_WAIT_MS", "");
    ReviewProgram::TearDown();
  }

  // "test NAME took Ss, past the end-after limit of Ls for integration tests", as a pattern.
  static std::string ended_line(std::string_view name) {
    // Built piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + string&& at -O3.
    std::string line = "test ";
    line += name;
    line += " took [0-9]+\\.[0-9]{6}s, past the end-after limit of ";
    line += testkit::escaped(limit_seconds());
    line += "s for integration tests";
    return line;
  }
};

TEST_F(HungTool, IsEndedAtTheLimitAndItsTestCaseFailsWhileTheOtherPasses) {
  const std::filesystem::path junit = dir / "report.xml";
  const ToolRun got = run(review_against_fake_tool(),
                          {"--end-slow", "--junit", path_to_utf8(junit), "--test-threads", "2"});
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_TRUE(report.contains("test " + std::string(json_test_name) + " ... ok\n")) << report;
  EXPECT_TRUE(report.contains("test " + std::string(text_test_name) + " ... FAILED\n")) << report;
  EXPECT_TRUE(report.contains(" 1 passed, 1 failed, ")) << report;

  // The limit's line first, then the exit check that the ended tool failed, then the transcript
  // with the streams as far as they came.
  EXPECT_TRUE(testkit::search(
      report, ended_line(text_test_name) + "\ntest " + std::string(text_test_name) +
                  " failed at [^\n]+:\nreview with no deterministic findings should exit "
                  "0\nactual:   [^\n]+\nexpected: Some\\(0\\)\n--- tool transcript ---\n"))
      << report;
  EXPECT_TRUE(report.contains(
      "\nthe tool was ended: it was still running at the test case's end-after limit; its streams "
      "are shown as far as they came\nstandard output (" +
      std::to_string(passing_json_report.size()) + " bytes):\n| {\"schemaVersion\":1,"))
      << report;
  EXPECT_TRUE(report.contains("standard error (18 bytes):\n| loading the cache\n")) << report;
  expect_fixture_left_on_disk(2);

  const std::string xml = read_file(junit);
  EXPECT_TRUE(xml.contains("tests=\"2\" failures=\"1\" errors=\"0\"")) << xml;
  EXPECT_TRUE(testkit::search(xml, "<failure message=\"" + ended_line(text_test_name) + "\""))
      << xml;
}

TEST_F(HungTool, TheJsonStreamCarriesTheFailureAsAnyOther) {
  const ToolRun got = run(review_against_fake_tool(), {"--end-slow", "--json"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << got.stdout_bytes.view();
  const auto lines = json_lines(got.stdout_bytes.view());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["event"], "finished");
  EXPECT_EQ(lines.back()["passed"], 1);
  EXPECT_EQ(lines.back()["failed"], 1);
  bool found = false;
  for (const auto& line : lines) {
    if (line.value("event", "") != "failed") continue;
    found = true;
    EXPECT_EQ(line["name"], text_test_name);
    std::string first_line = "^";
    first_line += ended_line(text_test_name);
    first_line += '\n';
    EXPECT_TRUE(testkit::search(line["message"].string(), first_line))
        << line.dump();
    EXPECT_TRUE(line.dump().contains("the tool was ended")) << line.dump();
  }
  EXPECT_TRUE(found) << got.stdout_bytes.view();
}

// The setting alone ends nothing: the tool is waited for to its end, here a short one. Its wait
// alone is past the limit, which the test case's clock, started before the tool, passes first.
TEST_F(HungTool, WithoutEndSlowTheToolIsWaitedFor) {
  constexpr int short_limit_ms = 200;
  set_environment("TEST_TIME_LIMITS", "integration=0:0:" + std::to_string(short_limit_ms));
  set_environment("MG_FAKE_TOOL_HANG_WITHOUT", "");
  set_environment("MG_FAKE_TOOL_WAIT_MS", std::to_string(2 * short_limit_ms));
  const ToolRun got = run_only(review_against_fake_tool(), json_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << report;
  EXPECT_FALSE(report.contains("end-after")) << report;
}

// --end-slow with no end-after limit would end nothing: the program says so and runs nothing.
TEST_F(HungTool, EndSlowWithoutAnEndAfterLimitIsRefused) {
  set_environment("TEST_TIME_LIMITS", "integration=5000:30000");
  const ToolRun got = run(review_against_fake_tool(), {"--end-slow"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_TRUE(got.stdout_bytes.empty()) << got.stdout_bytes.view();
  EXPECT_TRUE(got.stderr_bytes.view().starts_with(
      "error: option '--end-slow' needs an end-after limit, but the setting TEST_TIME_LIMITS "
      "gives none"))
      << got.stderr_bytes.view();
  EXPECT_TRUE(scratch_roots().empty());
}

// An end-after limit for another kind only would leave the integration tests to hang: refused the
// same way, naming the kind that has none. Tests that are filtered out need none.
TEST_F(HungTool, EndSlowWithoutAnEndAfterLimitForTheKindThatRunsIsRefused) {
  set_environment("TEST_TIME_LIMITS", "unit=1:2:3");
  const ToolRun got = run(review_against_fake_tool(), {"--end-slow"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_TRUE(got.stdout_bytes.empty()) << got.stdout_bytes.view();
  EXPECT_EQ(got.stderr_bytes.view(),
            "error: option '--end-slow' needs an end-after limit for integration tests, but the "
            "setting TEST_TIME_LIMITS gives none for them (integration=WARNING:CRITICAL:END_AFTER)"
            "\n");
  EXPECT_TRUE(scratch_roots().empty());

  const ToolRun none_selected = run(review_against_fake_tool(), {"--end-slow", "no-such-test"});
  EXPECT_EQ(none_selected.exit_code, std::optional<std::int32_t>(0))
      << none_selected.stderr_bytes.view();
}

}  // namespace
}  // namespace review::e2e
