// The tool that this build of the program tests, said where users and CI servers look: a refusal
// of the run when the environment names another tool, and a property of the run's reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "harness/harness.hpp"

namespace review {

// The variable that the build reads to choose the tool. At run time it cannot choose another:
// the tool's path is compiled in, so a run whose environment names another tool is refused
// rather than reported as a test of the tool that the caller did not mean.
inline constexpr std::string_view tool_variable = "MOSSGATE_EXECUTABLE";

// The error line that refuses the run when `named` (the variable's value, if set) is not the file
// of `built`, the tool that this build runs (its tool_executable_path): another file, a missing
// one, or a path that cannot be looked up (below a regular file, in a loop of links), which
// cannot be shown to be the same tool. Nothing when it is unset, empty or the same file.
std::optional<std::string> other_tool_refusal(std::string_view built,
                                              const std::optional<std::string>& named);

// The run's property that names the tool under test.
harness::RunProperty tool_property(std::string_view built);

}  // namespace review
