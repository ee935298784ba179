// The tool's transcript in the program's reports: a failing test case shows what the tool was
// given and what it printed after its unchanged failure message; a passing one shows nothing of
// it; long output is cut at both ends; what a console would act on arrives escaped, on the
// console, in the JUnit file and in the JSON event stream.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e_test_base.hpp"
#include "json/json.hpp"
#include "support/steps/transcript.hpp"
#include "support/text/shell_word.hpp"

namespace review::e2e {
namespace {

const std::string missing_dash_message =
    "assertion failed: stdout.contains(\"REQ-A-001 \xE2\x80\x94 Authenticate the user\")";

// The command line of a text report run of `program`, as a user of this platform pastes it.
// Built piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + string at -O3.
std::string review_command_line(const std::filesystem::path& program) {
  std::string line;
  if (native_command_style == CommandStyle::windows) {
    line = "\"";
    line += path_to_utf8(program);
    line += '"';
  } else {
    line = posix_shell_word(path_to_utf8(program));
  }
  line += " review";
  return line;
}

// The value of the first line of `report` that begins with `key`, or nothing.
std::optional<std::string> line_value(const std::string& report, std::string_view key) {
  const auto at = report.find("\n" + std::string(key));
  if (at == std::string::npos) return std::nullopt;
  const auto begin = at + 1 + key.size();
  return report.substr(begin, report.find('\n', begin) - begin);
}

// Fails the calling test where the text holds a control character other than line feed and tab
// (C0, DEL or the UTF-8 form of a C1 control).
void expect_no_controls(const std::string& text, std::string_view where) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c0 = byte < 0x20 && byte != '\n' && byte != '\t';
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c0 || byte == 0x7F || c1) {
      ADD_FAILURE() << where << ": control byte " << static_cast<int>(byte) << " at " << i << "\n"
                    << text;
      return;
    }
  }
}

using TranscriptOfTheTool = ReviewProgram;

TEST_F(TranscriptOfTheTool, FollowsTheUnchangedFailureMessage) {
  set_fake_tool("# Tag placement review\n", 0, "warning: no cache\n");
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  const auto roots = scratch_roots();
  ASSERT_EQ(roots.size(), 1u) << report;
  const std::string expected = missing_dash_message +
                               "\n--- tool transcript ---\n"
                               "command line: " + review_command_line(fake_tool()) + "\n"
                               "working directory: ";
  const auto at = report.find(expected);
  ASSERT_NE(at, std::string::npos) << "expected:\n" << expected << "\nin:\n" << report;
  // The failure message line stands as it did before the transcript was added.
  EXPECT_TRUE(report.substr(0, at).ends_with(":\n")) << report;

  // The working directory is the scratch root, which stays on disk with the fixture.
  const std::optional<std::string> directory = line_value(report, "working directory: ");
  ASSERT_TRUE(directory.has_value()) << report;
  std::error_code error;
  EXPECT_TRUE(std::filesystem::equivalent(path_from_utf8(*directory), roots[0], error))
      << *directory << " vs " << roots[0] << " " << error.message();
  expect_fixture_left_on_disk();

  const std::string rest = "\nexit code: 0\n"
                           "standard output (23 bytes):\n"
                           "| # Tag placement review\n"
                           "standard error (18 bytes):\n"
                           "| warning: no cache\n";
  EXPECT_TRUE(report.contains(*directory + rest)) << report;
}

TEST_F(TranscriptOfTheTool, ShowsTheActualExitCodeOfAFailedExitCheck) {
  set_fake_tool(good_prompt, 7);
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_TRUE(report.contains("expected: Some(0)\n--- tool transcript ---\ncommand line: "))
      << report;
  EXPECT_TRUE(report.contains("\nexit code: 7\nstandard output (" +
                              std::to_string(good_prompt.size()) + " bytes):\n| # Tag placement review\n"))
      << report;
}

TEST_F(TranscriptOfTheTool, IsNotShownForAPassingTest) {
  set_fake_tool(good_prompt, 0, "warning: no cache\n");
  for (const std::vector<std::string>& extra : {std::vector<std::string>{},
                                               std::vector<std::string>{"--show-output"}}) {
    std::vector<std::string> args{"--exact", std::string(text_test_name)};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun got = run(review_against_fake_tool(), args);
    const std::string report(got.stdout_bytes.view());
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << report;
    EXPECT_FALSE(report.contains("tool transcript")) << report;
    EXPECT_FALSE(report.contains("command line:")) << report;
    EXPECT_FALSE(report.contains("warning: no cache")) << report;
  }
}

// Only the start is known of a tool that could not be started.
TEST_F(TranscriptOfTheTool, OfAToolThatCannotStartIsItsCommandLineAndWorkingDirectory) {
  const ToolRun got = run_only(review_against_missing_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_TRUE(report.contains("\nrun binary: ")) << report;
  EXPECT_TRUE(report.contains("\n--- tool transcript ---\ncommand line: " +
                              review_command_line(missing_tool()) +
                              "\nworking directory: "))
      << report;
  EXPECT_FALSE(report.contains("exit code")) << report;
  EXPECT_FALSE(report.contains("standard output (")) << report;
}

TEST_F(TranscriptOfTheTool, CutsALongStreamAtBothEnds) {
  const std::string out = "FIRST LINE\n" + std::string(300000, 'x') + "\nLAST LINE\n";
  set_fake_tool(out, 0);
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_TRUE(report.contains("standard output (" + std::to_string(out.size()) +
                              " bytes, cut in the middle):\n| FIRST LINE\n| xxx"))
      << report.substr(0, 2000);
  EXPECT_TRUE(report.contains("x\n[... " + std::to_string(out.size() - 8192) +
                              " bytes left out ...]\n| xxx"))
      << report.substr(0, 2000);
  EXPECT_TRUE(report.contains("xxx\n| LAST LINE\nstandard error (0 bytes)\n"));
  // Both parts and little else: the report does not grow with the tool's output.
  EXPECT_LT(report.size(), 8192u + 4096u);
}

// Escape sequences that would clear the console, recolour it, set its title or move the cursor,
// a carriage return, a bell, DEL and a C1 control sequence introducer, on both streams.
const std::string hostile = "\x1b[2J\x1b[H\x1b[31mred\x1b[0m\r\nbell\a del\x7f csi\xC2\x9B" "2J\n";
const std::string hostile_shown =
    "| \\x1b[2J\\x1b[H\\x1b[31mred\\x1b[0m\\r\n| bell\\x07 del\\x7f csi\\u009b2J\n";

TEST_F(TranscriptOfTheTool, ShowsControlCharactersEscapedOnTheConsole) {
  set_fake_tool(hostile, 0, "\x1b]0;title\a" + hostile);
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  expect_no_controls(report, "console report");
  EXPECT_TRUE(report.contains("bytes):\n" + hostile_shown + "standard error (")) << report;
  EXPECT_TRUE(report.contains("bytes):\n| \\x1b]0;title\\x07" + hostile_shown.substr(2)))
      << report;
}

TEST_F(TranscriptOfTheTool, ShowsControlCharactersEscapedInTheJunitFile) {
  set_fake_tool(hostile, 0, hostile);
  const std::filesystem::path junit = dir / "report.xml";
  const ToolRun got = run(review_against_fake_tool(),
                          {"--exact", std::string(text_test_name), "--junit", path_to_utf8(junit)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  ASSERT_TRUE(std::filesystem::exists(junit)) << junit;
  const std::string xml = read_file(junit);
  expect_no_controls(xml, "JUnit file");
  EXPECT_TRUE(xml.contains("--- tool transcript ---\ncommand line: ")) << xml;
  EXPECT_TRUE(xml.contains("| \\x1b[2J\\x1b[H\\x1b[31mred\\x1b[0m\\r\n")) << xml;
  EXPECT_TRUE(xml.contains("| bell\\x07 del\\x7f csi\\u009b2J\n")) << xml;
}

// The stream's failed event carries the transcript as a note; the line itself, like every other,
// holds no control character and parses.
TEST_F(TranscriptOfTheTool, ShowsControlCharactersEscapedInTheJsonStream) {
  set_fake_tool(hostile, 0, hostile);
  const ToolRun got = run(review_against_fake_tool(), {"--exact", std::string(text_test_name), "--json"});
  const std::string stream(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << stream;
  expect_no_controls(stream, "JSON stream");
  std::optional<std::string> transcript;
  std::size_t begin = 0;
  while (begin < stream.size()) {
    const std::size_t end = stream.find('\n', begin);
    const std::string line = stream.substr(begin, end - begin);
    begin = end == std::string::npos ? stream.size() : end + 1;
    const auto event = json::parse(line);
    ASSERT_TRUE(event.has_value()) << json::render(event.error()) << "\n" << line;
    const json::StringRef kind = (*event)["event"].as_string();
    if (kind == nullptr || *kind != "failed") continue;
    const json::Array* notes = (*event)["notes"].as_array();
    ASSERT_NE(notes, nullptr) << line;
    ASSERT_EQ(notes->size(), 1u) << line;
    const json::StringRef title = (*notes)[0]["title"].as_string();
    const json::StringRef text = (*notes)[0]["text"].as_string();
    ASSERT_TRUE(title != nullptr && text != nullptr) << line;
    EXPECT_EQ(*title, "tool transcript");
    transcript = *text;
  }
  ASSERT_TRUE(transcript.has_value()) << stream;
  EXPECT_TRUE(transcript->starts_with("command line: " + review_command_line(fake_tool()) + "\n"))
      << *transcript;
  EXPECT_TRUE(transcript->contains("exit code: 0\nstandard output (" +
                                   std::to_string(hostile.size()) + " bytes):\n" + hostile_shown +
                                   "standard error ("))
      << *transcript;
  // Decoded, the note is as plain as on the console: escapes, not the characters.
  expect_no_controls(*transcript, "the note's text");
}

}  // namespace
}  // namespace review::e2e
