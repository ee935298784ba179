// The build setting tool_executable_path: the absolute path of the tool under test, compiled in
// as text. Each executable of the program gets its own definition from the build.
#pragma once

#include <string_view>

namespace review {

extern const std::string_view tool_executable_path;

}  // namespace review
