// The review program as CI runs it: a JUnit file and a JSON event stream, for a run that passes
// and one that fails, against the fake tool. The place of a failed check and the file of its row
// name the source file in one form, the build platform's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_test_base.hpp"
#include "json_lines.hpp"

namespace review::e2e {
namespace {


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
  std::vector<nlohmann::json> failed;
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
    EXPECT_TRUE(event["message"].get<std::string>().contains(
        "failed at " + file + ":" + std::to_string(event["line"].get<std::uint64_t>()) + ":"))
        << event.dump();
    EXPECT_TRUE(xml.contains(">test " + event["name"].get<std::string>() + " failed at " + file + ":"))
        << xml;
  }
  EXPECT_EQ(lines.back()["verdict"], "failed");
  EXPECT_EQ(lines.back()["failed"], 2);
}

}  // namespace
}  // namespace review::e2e
