// The checked steps, the harness's end of the fixture support: each failure ends the test case
// with the operating system layer's message, at the line of the caller.
#include <gtest/gtest.h>

#include <fstream>
#include <source_location>
#include <string>
#include <vector>

#include "base/escape.hpp"
#include "checked_steps.hpp"
#include "harness/check.hpp"
#include "helper_path.hpp"
#include "scratch_directory.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"
#include "tool_path.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

// Runs `body`, which must end in a failed check, and gives back the check.
template <class Body>
harness::CheckFailed failure_of(Body body) {
  try {
    body();
  } catch (const harness::CheckFailed& failed) {
    return failed;
  }
  ADD_FAILURE() << "no check failed";
  return {};
}

TEST(CheckedSteps, MakeScratchRootGivesAFreshDirectory) {
  const std::filesystem::path root = make_scratch_root();
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(path_to_utf8(root.filename()).starts_with("mg-review-int-"));
  std::filesystem::remove(root);
}

TEST(CheckedSteps, WriteProjectFileFailureEndsAtTheCaller) {
  testkit::ScratchDirectory temp;
  std::ofstream(temp.path() / "src") << "a file";
  std::uint_least32_t line = 0;
  const harness::CheckFailed failed = failure_of([&] {
    line = std::source_location::current().line() + 1;
    write_project_file(temp.path(), "src/auth.rs", "x");
  });
  EXPECT_TRUE(failed.message.starts_with("create directory '" + path_to_utf8(temp.path() / "src") +
                                         "': "))
      << failed.message;
  EXPECT_EQ(failed.location.line(), line);
  EXPECT_STREQ(failed.location.file_name(), std::source_location::current().file_name());
}

TEST(CheckedSteps, WritesTheReviewFixture) {
  testkit::ScratchDirectory temp;
  for (const ProjectFile& file : review_fixture) write_project_file(temp.path(), file.path, file.contents);
  EXPECT_EQ(std::filesystem::file_size(temp.path() / "mossgate.toml"), 116u);
  EXPECT_EQ(std::filesystem::file_size(temp.path() / "src" / "auth.rs"), 32u);
}

TEST(CheckedSteps, RunToolRunsTheToolOfTheBuildSetting) {
  // In this test program the build setting names the helper tool.
  EXPECT_EQ(path_from_utf8(tool_executable_path().value()), test::helper_program());
  testkit::ScratchDirectory temp;
  const ToolRun run = run_tool(temp.path(), {"exit", "3"});
  EXPECT_EQ(run.exit_code, std::optional<std::int32_t>(3));
}

TEST(CheckedSteps, ToolThatCannotStartIsRunBinary) {
  testkit::ScratchDirectory temp;
  std::uint_least32_t line = 0;
  const harness::CheckFailed failed = failure_of([&] {
    line = std::source_location::current().line() + 1;
    run_program(temp.path() / "no-such-tool", temp.path(), Args{"review"});
  });
  EXPECT_TRUE(failed.message.starts_with("run binary: ")) << failed.message;
  EXPECT_GT(failed.message.size(), std::string_view("run binary: ").size());
  EXPECT_EQ(failed.location.line(), line);
}

TEST(CheckedSteps, MissingWorkingDirectoryIsRunBinary) {
  testkit::ScratchDirectory temp;
  const harness::CheckFailed failed =
      failure_of([&] { run_program(test::helper_program(), temp.path() / "gone", Args{"exit", "0"}); });
  EXPECT_TRUE(failed.message.starts_with("run binary: ")) << failed.message;
}

// Outside text is escaped as the harness escapes a value it shows (and a bad command-line
// argument): one escaping for everything the report shows. Quotes and backslashes, which the
// harness escapes too, are not among these bytes: the fixture support leaves them as they are.
TEST(CheckedSteps, EscapesOutsideTextAsTheHarnessDoes) {
  for (const std::string_view bytes :
       {std::string_view("plain"), std::string_view("\x1b[2J\x1b[31m"), std::string_view("a\nb\r\t"),
        std::string_view("\xFF\xE2\x82 \xC3\xBC \xED\xA0\x80"), std::string_view("\0\x7f", 2)}) {
    std::string quoted(1, '"');
    quoted += base::escape_controls(bytes);
    quoted += '"';
    EXPECT_EQ(quoted, harness::show_value(bytes));
  }
}

}  // namespace
}  // namespace review
