// The review program's lines of --help: the tool under test and where the scratch roots stay,
// with paths quoted as the program's messages quote them.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <string>

#include "help_epilogue.hpp"
#include "support/text/path_text.hpp"

namespace review {
namespace {

const std::string kept_lines =
    "The scratch roots are kept after every run, passed or failed, so that what\n"
    "the tool did can be looked at; remove them by hand while no run is under way.\n";

TEST(HelpEpilogue, NamesTheToolAndWhereTheScratchRootsStay) {
  struct Case {
    std::string tool;
    std::expected<std::filesystem::path, base::Error> temp;
    std::string text;
  };
  const Case cases[] = {
      {"/opt/mossgate/bin/mossgate", path_from_utf8("/tmp"),
       "The tool under test, as this build of the program names it:\n"
       "  '/opt/mossgate/bin/mossgate'\n"
       "\n"
       "Each test case works in a scratch root of its own, a directory named\n"
       "mg-review-int-<process id>-<nanoseconds> directly below the system's\n"
       "temporary directory, which here is:\n"
       "  '/tmp'\n" +
           kept_lines},
      // Outside text: a control character in a path is shown as its escape.
      {"/odd\x1b[2J/mossgate", path_from_utf8("/var/tmp\n"),
       "The tool under test, as this build of the program names it:\n"
       "  '/odd\\x1b[2J/mossgate'\n"
       "\n"
       "Each test case works in a scratch root of its own, a directory named\n"
       "mg-review-int-<process id>-<nanoseconds> directly below the system's\n"
       "temporary directory, which here is:\n"
       "  '/var/tmp\\n'\n" +
           kept_lines},
      {"C:\\tools\\mossgate.exe",
       std::unexpected(base::Error{"find the temporary directory", "no such thing", 2}),
       "The tool under test, as this build of the program names it:\n"
       "  'C:\\tools\\mossgate.exe'\n"
       "\n"
       "Each test case works in a scratch root of its own, a directory named\n"
       "mg-review-int-<process id>-<nanoseconds> directly below the system's\n"
       "temporary directory, which here is:\n"
       "  (not found: find the temporary directory: no such thing)\n" +
           kept_lines},
  };
  for (const Case& c : cases) EXPECT_EQ(help_epilogue(c.tool, c.temp), c.text) << c.tool;
}

// Outside Bazel the runfiles hold no tool: --help still works and says why, escaped as above.
TEST(HelpEpilogue, SaysWhyTheToolUnderTestWasNotFound) {
  const std::string text = help_epilogue(
      std::unexpected(base::Error{"find the tool under test", "no runfiles \x1b[2J here", 0}),
      path_from_utf8("/tmp"));
  EXPECT_TRUE(text.starts_with("The tool under test, as this build of the program names it:\n"
                               "  (not found: find the tool under test: no runfiles \\x1b[2J "
                               "here)\n\n"))
      << text;
  EXPECT_TRUE(text.ends_with("  '/tmp'\n" + kept_lines)) << text;
}

// Every line fits the 80 columns of the harness's own text.
TEST(HelpEpilogue, KeepsToTheWidthOfTheHarnessText) {
  const std::string text = help_epilogue("/usr/bin/mossgate", path_from_utf8("/tmp"));
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "every line ends";
    EXPECT_LE(end - start, 79U) << text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace review
