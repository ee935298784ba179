// The refusal of a MOSSGATE_EXECUTABLE that names another tool than the build's (or a path that
// cannot be shown to be the build's tool), and the run's property that names the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "scratch_directory.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"
#include "tool_under_test.hpp"

namespace review {
namespace {

using testkit::ScratchDirectory;

TEST(OtherToolRefusal, SaysNothingWhenTheVariableNamesTheBuildsTool) {
  const ScratchDirectory dir;
  dir.write("bin/mossgate", "the tool");
  const std::string built = dir.file("bin/mossgate");
  // Another spelling of the same file is the same tool.
  const std::string respelled = (dir.path() / "bin" / "." / "mossgate").string();
  const std::optional<std::string> quiet[] = {std::nullopt, std::string(), built, respelled};
  for (const auto& named : quiet) {
    EXPECT_EQ(other_tool_refusal(built, named), std::nullopt) << named.value_or("(unset)");
  }
}

// Another file, a missing one, and paths whose look-up fails (below a regular file, a loop of
// links): none can be shown to be the build's tool, so each refuses the run.
TEST(OtherToolRefusal, NamesBothToolsAndHowToTestTheOther) {
  const ScratchDirectory dir;
  dir.write("bin/mossgate", "the tool");
  dir.write("other/mossgate", "another tool");
  const std::string built = dir.file("bin/mossgate");
  std::vector<std::string> others = {dir.file("other/mossgate"), dir.file("missing/mossgate"),
                                     dir.file("bin/mossgate") + "/mossgate"};
  // Windows lets only some users make symbolic links; where it refuses, the loop is left out.
  std::error_code made;
  std::filesystem::create_symlink(dir.path() / "loop-b", dir.path() / "loop-a", made);
  if (!made) std::filesystem::create_symlink(dir.path() / "loop-a", dir.path() / "loop-b", made);
  if (!made) others.push_back((dir.path() / "loop-a").string());
  for (const std::string& other : others) {
    EXPECT_EQ(other_tool_refusal(built, other),
              "error: MOSSGATE_EXECUTABLE names " + quoted_path(path_from_utf8(other)) +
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
