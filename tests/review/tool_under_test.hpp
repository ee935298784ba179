// The tool that this build of the program tests, said where users and CI servers look: a warning
// when the environment names another tool, and a property of the run's reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "harness/harness.hpp"

namespace review {

// The variable that the build reads to choose the tool; at run time it changes nothing.
inline constexpr std::string_view tool_variable = "MOSSGATE_EXECUTABLE";

// The line for standard error when `named` (the variable's value, if set) is another file than
// `built`, the tool that this build runs (its tool_executable_path); nothing when it is unset,
// empty or the same file.
std::optional<std::string> other_tool_warning(std::string_view built,
                                              const std::optional<std::string>& named);

// The run's property that names the tool under test.
harness::RunProperty tool_property(std::string_view built);

}  // namespace review
