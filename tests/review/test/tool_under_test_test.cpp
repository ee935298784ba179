// The warning of a MOSSGATE_EXECUTABLE that names another tool than the build's, and the run's
// property that names the tool.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scratch_directory.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"
#include "tool_under_test.hpp"

namespace review {
namespace {

using testkit::ScratchDirectory;

TEST(OtherToolWarning, SaysNothingWhenTheVariableNamesTheBuildsTool) {
  const ScratchDirectory dir;
  dir.write("bin/mossgate", "the tool");
  const std::string built = dir.file("bin/mossgate");
  // Another spelling of the same file is the same tool.
  const std::string respelled = (dir.path() / "bin" / "." / "mossgate").string();
  const std::optional<std::string> quiet[] = {std::nullopt, std::string(), built, respelled};
  for (const auto& named : quiet) {
    EXPECT_EQ(other_tool_warning(built, named), std::nullopt) << named.value_or("(unset)");
  }
}

TEST(OtherToolWarning, NamesBothToolsAndHowToTestTheOther) {
  const ScratchDirectory dir;
  dir.write("bin/mossgate", "the tool");
  dir.write("other/mossgate", "another tool");
  const std::string built = dir.file("bin/mossgate");
  for (const std::string& other : {dir.file("other/mossgate"), dir.file("missing/mossgate")}) {
    EXPECT_EQ(other_tool_warning(built, other),
              "warning: MOSSGATE_EXECUTABLE names " + quoted_path(path_from_utf8(other)) +
                  ", but this program tests the tool it was built with, " +
                  quoted_path(path_from_utf8(built)) +
                  "; to test the other tool, configure the build with MOSSGATE_EXECUTABLE set to "
                  "its path and build again")
        << other;
  }
}

TEST(ToolProperty, NamesTheToolAsTheBuildDoes) {
  const harness::RunProperty property = tool_property("/opt/mg/bin/mossgate");
  EXPECT_EQ(property.name, "tool_under_test");
  EXPECT_EQ(property.value, "/opt/mg/bin/mossgate");
}

}  // namespace
}  // namespace review
