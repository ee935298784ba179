// Running a tool as a child process: no shell, no PATH search, the given working directory, the
// inherited environment, standard input from the null device, and standard output and standard
// error each captured whole through a pipe of its own, drained together by the calling thread.
// No time limit. One implementation file per platform.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.hpp"
#include "support/steps/tool_result.hpp"

namespace review {

// The operation of every error of a tool that could not be started, waited for or whose exit
// code could not be read.
inline constexpr std::string_view run_binary = "run binary";

// `program` is used as it is (an absolute path). `arguments` are UTF-8 and reach the tool
// unchanged, one argument each. A pipe that cannot be read is an error with another operation.
std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                           const std::filesystem::path& working_directory,
                                           std::span<const std::string> arguments);

}  // namespace review
