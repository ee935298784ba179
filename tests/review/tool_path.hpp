// The build setting tool_executable_path: the absolute path of the tool under test. Each
// executable of the program gets its own definition from the build: the CMake build compiles the
// path in as text, the Bazel build finds the tool in the test's runfiles.
#pragma once

#include <expected>
#include <string_view>

#include "base/error.hpp"

namespace review {

// The tool's path, or why this run of the program cannot name it. Found when first asked for, so
// that what needs no tool (--help, --list) works wherever the program runs; the answer then
// stays. Safe to call from any thread.
std::expected<std::string_view, base::Error> tool_executable_path();

}  // namespace review
