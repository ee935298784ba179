// The tool under test named where a user and a CI server look: a MOSSGATE_EXECUTABLE that names
// another tool than the build's (or a path that cannot be shown to be it) refuses the run before
// any test runs; one that names the build's tool, or is empty, changes nothing; and the JSON
// stream and the JUnit report name the tool that the run tested.
#include <gtest/gtest.h>

#include <string>

#include "e2e_test_base.hpp"
#include "json_lines.hpp"
#include "support/text/quoted_path.hpp"

namespace review::e2e {
namespace {

// The variable as the test sets it, unset again however the test ends.
class ToolVariable {
 public:
  explicit ToolVariable(const std::string& value) { set_environment(name, value); }
  ToolVariable(const ToolVariable&) = delete;
  ToolVariable& operator=(const ToolVariable&) = delete;
  ~ToolVariable() { unset_environment(name); }

 private:
  static constexpr const char* name = "MOSSGATE_EXECUTABLE";
};

// Another file, a missing one, and one below a regular file (whose look-up fails): each refuses
// the run with status 101 and one error line, before the tool runs, a scratch root is made or
// the report is written.
TEST_F(ReviewProgram, RefusesToRunWhenTheEnvironmentNamesAnotherTool) {
  set_fake_tool(good_prompt, 0);
  write(dir / "other-tool", "another tool");
  const std::filesystem::path report = dir / "report.xml";
  for (const std::filesystem::path& other :
       {dir / "other-tool", missing_tool(), dir / "other-tool" / "mossgate"}) {
    const ToolVariable named(path_to_utf8(other));
    const ToolRun got = run(review_against_fake_tool(), {"--junit", path_to_utf8(report)});
    EXPECT_EQ(got.stderr_bytes.view(),
              "error: MOSSGATE_EXECUTABLE names " + quoted_path(other) +
                  ", but this program tests the tool it was built with, " +
                  quoted_path(fake_tool()) +
                  "; to test the other tool, configure the build with MOSSGATE_EXECUTABLE "
                  "set to its path and build again\n")
        << other;
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << other;
    EXPECT_EQ(got.stdout_bytes.view(), "") << other;
    EXPECT_EQ(fake_tool_arguments(), "") << "the tool did not run: " << path_to_utf8(other);
    EXPECT_TRUE(scratch_roots().empty()) << other;
    EXPECT_FALSE(std::filesystem::exists(report)) << other;
  }
}

TEST_F(ReviewProgram, AVariableThatNamesItsOwnToolOrIsEmptyChangesNothing) {
  set_fake_tool(good_prompt, 0);
  for (const std::string& value : {path_to_utf8(fake_tool()), std::string()}) {
    const ToolVariable same(value);
    const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
    EXPECT_EQ(got.stderr_bytes.view(), "") << value;
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stdout_bytes.view();
    EXPECT_TRUE(contains(got, " 1 passed, 0 failed,")) << got.stdout_bytes.view();
  }
  EXPECT_FALSE(fake_tool_arguments().empty()) << "the build's own tool ran";
}

TEST_F(ReviewProgram, TheReportsNameTheToolUnderTest) {
  set_fake_tool(good_prompt, 0);
  const std::filesystem::path report = dir / "report.xml";
  const ToolRun got = run(review_against_fake_tool(), {"--json", "--junit", path_to_utf8(report), "--exact",
                                                   std::string(text_test_name)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stderr_bytes.view();
  const auto lines = testkit::json_lines(got.stdout_bytes.view());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front()["event"], "started");
  EXPECT_EQ(lines.front()["properties"]["tool_under_test"], path_to_utf8(fake_tool()));
  const std::string xml = read_file(report);
  EXPECT_NE(xml.find("<properties>\n      <property name=\"tool_under_test\" value=\"" +
                     path_to_utf8(fake_tool()) + "\"/>\n    </properties>\n"),
            std::string::npos)
      << xml;
}

}  // namespace
}  // namespace review::e2e
