// The review program as CI runs it: a JUnit file and a JSON event stream, for a run that passes
// and one that fails, against the fake tool. The place of a failed check and the file of its row
// name the source file in one form, the build platform's. A JUnit place that cannot be written is
// refused before the run, and --help names the tool under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/escape.hpp"
#include "e2e_test_base.hpp"
#include "json_lines.hpp"
#include "support/text/quoted_path.hpp"

namespace review::e2e {
namespace {

using testkit::json_lines;

// The text report test fails on its second fragment; the JSON report test finds no JSON.
const std::string bad_prompt = "Tag placement review\n\x1b[2J\xff no requirement here ]]>\n";

std::string native(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return out;
}

// Nothing that XML 1.0 cannot hold: of the C0 controls only tab and line feed.
bool only_xml_characters(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n') return false;
  }
  return true;
}

TEST_F(ReviewProgram, PassingRunWritesJunitAndJson) {
  set_fake_tool(good_prompt, 0);
  const std::filesystem::path junit = dir / "report.xml";
  const ToolRun got = run(review_against_fake_tool(),
                          {"--exact", std::string(text_test_name), "--junit", path_to_utf8(junit)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stdout_bytes.view();
  const std::string xml = read_file(junit);
  EXPECT_TRUE(xml.contains("<testsuites name=\"review_against_fake_tool\" tests=\"1\" failures=\"0\" "
                           "errors=\"0\" time=\""))
      << xml;
  EXPECT_TRUE(xml.contains("<testsuite name=\"review_against_fake_tool\" tests=\"1\" failures=\"0\" "
                           "errors=\"0\" skipped=\"0\""))
      << xml;
  EXPECT_TRUE(xml.contains("<testcase name=\"" + std::string(text_test_name) +
                           "\" classname=\"review_against_fake_tool\" time=\""))
      << xml;
  EXPECT_FALSE(xml.contains(std::string(json_test_name))) << "filtered out\n" << xml;

  const ToolRun streamed = run(review_against_fake_tool(), {"--json", "--exact", std::string(text_test_name)});
  EXPECT_EQ(streamed.exit_code, std::optional<std::int32_t>(0));
  const auto lines = json_lines(streamed.stdout_bytes.view());
  ASSERT_EQ(lines.size(), 4U) << streamed.stdout_bytes.view();
  EXPECT_EQ(lines[0]["tests"], 1);
  EXPECT_EQ(lines[0]["filtered_out"], 1);
  EXPECT_EQ(lines[2]["event"], "passed");
  EXPECT_EQ(lines[2]["name"], text_test_name);
  EXPECT_EQ(lines[3]["verdict"], "passed");
}

TEST_F(ReviewProgram, FailingRunWritesJunitAndJson) {
  set_fake_tool(bad_prompt, 0);
  const std::filesystem::path junit = dir / "report.xml";
  const ToolRun got = run(review_against_fake_tool(), {"--junit", path_to_utf8(junit)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << got.stdout_bytes.view();
  EXPECT_TRUE(contains(got, " 0 passed, 2 failed,")) << got.stdout_bytes.view();
  const std::string xml = read_file(junit);
  EXPECT_TRUE(xml.contains("tests=\"2\" failures=\"2\" errors=\"0\" skipped=\"0\"")) << xml;
  // The failure's title is what the check said; its text begins with the test's name and place.
  EXPECT_TRUE(xml.contains("<failure message=\"assertion failed: stdout.contains(&quot;REQ-A-001 "
                           "\xE2\x80\x94 Authenticate the user&quot;)\" type=\"failure\">test " +
                           std::string(text_test_name) + " failed at "))
      << xml;
  EXPECT_TRUE(only_xml_characters(xml)) << xml;
  EXPECT_LT(xml.find(std::string(json_test_name)), xml.find(std::string(text_test_name)))
      << "registry order";

  const ToolRun streamed = run(review_against_fake_tool(), {"--json"});
  EXPECT_EQ(streamed.exit_code, std::optional<std::int32_t>(101));
  const auto lines = json_lines(streamed.stdout_bytes.view());
  ASSERT_EQ(lines.size(), 6U) << streamed.stdout_bytes.view();
  std::vector<testkit::Value> failed;
  for (const auto& line : lines) {
    if (line.value("event", "") == "failed") failed.push_back(line);
  }
  ASSERT_EQ(failed.size(), 2U);
  for (const auto& event : failed) {
    const bool text_test = event["name"] == text_test_name;
    const std::string file =
        native(text_test ? "tests/review/review_prints_prompt.cpp" : "tests/review/review_json_report.cpp");
    // The place of the failed check in the row's form: one name for the file per platform.
    EXPECT_EQ(event["file"], file) << event.dump();
    EXPECT_TRUE(event["line"].is_number_unsigned()) << event.dump();
    EXPECT_TRUE(event["message"].string().contains(
        "failed at " + file + ":" + std::to_string(event["line"].unsigned_integer()) + ":"))
        << event.dump();
    EXPECT_TRUE(xml.contains(">test " + event["name"].string() + " failed at " + file + ":"))
        << xml;
  }
  EXPECT_EQ(lines.back()["verdict"], "failed");
  EXPECT_EQ(lines.back()["failed"], 2);
}

// --- The report's place, checked before the run ------------------------------------------------

// Below a regular file no directory can be made, whoever runs the program: refused with status
// 101 before any test case starts, so no scratch root is made and the tool never runs.
TEST_F(ReviewProgram, AJunitPlaceThatCannotBeWrittenIsRefusedBeforeAnyTestCaseRuns) {
  set_fake_tool(good_prompt, 0);
  write(dir / "a-file", "not a directory");
  struct Case {
    std::filesystem::path junit;
    std::string reason;  // after "named by --junit: "
  };
  std::vector<Case> cases = {
      {dir / "a-file" / "reports" / "review.xml",
       "cannot create the directory " + base::quote_text(path_to_utf8(dir / "a-file"), '\'') + ": "},
  };
  // A directory that this user cannot write to (root can, and so can anyone on Windows).
  const std::filesystem::path read_only = dir / "read-only";
  std::filesystem::create_directory(read_only);
  std::filesystem::permissions(read_only,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::replace);
  std::error_code probe_error;
  const bool blocked = !std::filesystem::create_directory(read_only / "probe", probe_error);
  if (blocked) {
    cases.push_back({read_only / "review.xml",
                     "cannot create a file in " + base::quote_text(path_to_utf8(read_only), '\'') + ": "});
  }
  for (const Case& c : cases) {
    const std::string junit = path_to_utf8(c.junit);
    const ToolRun got = run(review_against_fake_tool(), {"--junit", junit});
    const std::string err(got.stderr_bytes.view());
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << err;
    EXPECT_EQ(got.stdout_bytes.view(), "") << "no test case runs";
    const std::string starts = "error: cannot write the JUnit report " + base::quote_text(junit, '\'') +
                               ", named by --junit: " + c.reason;
    EXPECT_TRUE(err.starts_with(starts)) << "expected the start:\n" << starts << "\ngot:\n" << err;
    EXPECT_GT(err.size(), starts.size() + 1) << "the system's reason follows";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(scratch_roots().empty()) << "no test case made a scratch root";
    EXPECT_FALSE(std::filesystem::exists(dir / "tool-args")) << "the tool never ran";
  }
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

// A CI job's `--junit build/test-logs/review.xml` needs no `mkdir -p` first, and hears nothing of
// the directories made.
TEST_F(ReviewProgram, TheJunitReportsMissingDirectoriesAreMade) {
  set_fake_tool(good_prompt, 0);
  const std::filesystem::path junit = dir / "build" / "test-logs" / "review.xml";
  const ToolRun got = run(review_against_fake_tool(),
                          {"--exact", std::string(text_test_name), "--junit", path_to_utf8(junit)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stdout_bytes.view();
  EXPECT_EQ(got.stderr_bytes.view(), "");
  EXPECT_FALSE(got.stdout_bytes.view().contains("test-logs")) << got.stdout_bytes.view();
  EXPECT_TRUE(read_file(junit).contains("<testcase name=\"" + std::string(text_test_name) + "\""));
}

// --- --help -------------------------------------------------------------------------------------

TEST_F(ReviewProgram, HelpNamesTheToolUnderTestAndWhereTheScratchRootsStay) {
  set_fake_tool(good_prompt, 0);
  const ToolRun got = run(review_against_fake_tool(), {"--help"});
  const std::string_view out = got.stdout_bytes.view();
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << out;
  EXPECT_TRUE(out.starts_with("Usage: ")) << out;
  EXPECT_TRUE(out.contains("\n\nThe tool under test, as this build of the program names it:\n  " +
                           quoted_path(fake_tool()) + "\n"))
      << out;
  // The temporary directory as the program finds it: the one this test set (on Windows with
  // the separator that the system puts at its end).
  EXPECT_TRUE(out.contains("directly below the system's\ntemporary directory, which here is:\n  '" +
                           path_to_utf8(temp)))
      << out;
  EXPECT_TRUE(out.contains("\nThe scratch roots are kept after every run, passed or failed")) << out;
  EXPECT_TRUE(out.ends_with("while no run is under way.\n")) << out;
  EXPECT_FALSE(std::filesystem::exists(dir / "tool-args")) << "help runs nothing";
  EXPECT_TRUE(scratch_roots().empty());
}

}  // namespace
}  // namespace review::e2e
