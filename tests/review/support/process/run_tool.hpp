// Running a tool as a child process: no shell, no PATH search, the given working directory, the
// inherited environment, standard input from the null device, and standard output and standard
// error each captured whole through a pipe of its own, drained together by the calling thread.
// No time limit unless the caller gives a deadline. The sequence is written once (run_tool.cpp)
// over the platform's primitives (tool_process.hpp).
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/error.hpp"
#include "support/process/tool_result.hpp"

namespace review {

// When a run is to be over. At `at` a tool still running is asked to end (POSIX: SIGTERM; Windows,
// where a console program takes no such request: its job is terminated, which ends what it started
// too), and forced to (SIGKILL) if it is still running `grace` later. Once it has ended, what its
// pipes already hold is read and the run returns, even while a process that it started keeps them
// open.
struct RunDeadline {
  std::chrono::steady_clock::time_point at;
  std::chrono::milliseconds grace{2000};
};

// `program` is used as it is (an absolute path). `arguments` are UTF-8 and reach the tool
// unchanged, one argument each. A tool that cannot be started, waited for or whose exit code
// cannot be read is an error of "run binary"; a pipe that cannot be read is an error with
// another operation. A run stopped at its deadline is no error: its ToolRun says so.
std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_directory,
                                                 std::span<const std::string> arguments,
                                                 std::optional<RunDeadline> deadline = std::nullopt);

}  // namespace review
