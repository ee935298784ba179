// Running a tool as a child process: no shell, no PATH search, the given working directory, the
// inherited environment, standard input from the null device, and standard output and standard
// error each captured whole through a pipe of its own, drained together by the calling thread.
// No time limit unless the caller gives a deadline. On POSIX the tool leads a process group of its
// own (on Windows it has a job of its own): once it has ended and both pipes are closed, whatever
// is still running there is asked to end and forced after the grace (with no deadline, that of
// RunDeadline) before the run returns, so that nothing that the tool started outlives it, and the
// run says what it left. A process of the group that is stopped by the terminal (SIGTTIN,
// SIGTTOU: its group is not the terminal's foreground group, so it can never go on), and a tool
// that signals this program, end the run at once; a stop that can be undone (SIGSTOP, SIGTSTP) is
// told to the caller and waited out. The sequence is written once (run_tool.cpp) over the
// platform's primitives (tool_process.hpp).
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/error.hpp"
#include "support/process/tool_run.hpp"

namespace review {

// When a run is to be over. At `at` a tool still running is asked to end (POSIX: SIGTERM to its
// process group; Windows, where a console program takes no such request: its job is terminated),
// and forced to (SIGKILL to the group) if it is still running `grace` later; either way what it
// started ends with it. Once it has ended, what its pipes already hold is read and the run
// returns, a process that it started and that still holds them open ended first.
struct RunDeadline {
  std::chrono::steady_clock::time_point at;
  std::chrono::milliseconds grace{2000};
};

// Told once, on the thread of the run, when a process of the tool's group is first seen stopped by
// a signal that it can go on after (SIGSTOP, SIGTSTP).
using ToolStopped = std::function<void(const ToolStop&)>;

// `program` is used as it is (an absolute path). `arguments` are UTF-8 and reach the tool
// unchanged, one argument each. A tool that cannot be started, waited for or whose exit code
// cannot be read is an error of "run binary"; a pipe that cannot be read is an error with
// another operation. A run stopped at its deadline is no error: its ToolRun says so.
std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_directory,
                                                 std::span<const std::string> arguments,
                                                 std::optional<RunDeadline> deadline = std::nullopt,
                                                 const ToolStopped& on_stop = nullptr);

}  // namespace review
