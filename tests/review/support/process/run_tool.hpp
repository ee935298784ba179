// Running a tool as a child process: no shell, no PATH search, the given working directory, the
// inherited environment, standard input from the null device, and standard output and standard
// error each captured whole through a pipe of its own, drained together by the calling thread.
// No time limit. The sequence is written once (run_tool.cpp) over the platform's primitives
// (tool_process.hpp).
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.hpp"
#include "support/process/tool_result.hpp"

namespace review {

// `program` is used as it is (an absolute path). `arguments` are UTF-8 and reach the tool
// unchanged, one argument each. A tool that cannot be started, waited for or whose exit code
// cannot be read is an error of "run binary"; a pipe that cannot be read is an error with
// another operation.
std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_directory,
                                                 std::span<const std::string> arguments);

}  // namespace review
