// The test cases in progress and the tools they have started and not yet reaped, so that an
// interrupted run can end those tools and name those test cases. Once an interruption is under
// way no test case goes on: a thread that would start a tool, finish with one or end its test
// case waits there until the process ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process/tool_run.hpp"

namespace review {

// A tool as the platform knows it: its process id on POSIX, its process handle on Windows.
using ToolId = std::intptr_t;

// While it lives, the test case `name` (constant data, such as a registry row's name) counts as
// running.
class RunningTest {
 public:
  explicit RunningTest(std::string_view name);
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;
  ~RunningTest();

 private:
  std::string_view name_;
};

// Held from just before a tool is started until it is recorded, so that an interruption either
// comes after and sees the tool, or came first and the tool is never started.
class ToolStart {
 public:
  ToolStart();
  ToolStart(const ToolStart&) = delete;
  ToolStart& operator=(const ToolStart&) = delete;
  ~ToolStart() = default;

  void started(ToolId tool);

 private:
  std::unique_lock<std::mutex> hold_;
};

// The tool has ended and is about to be reaped (its handle closed): from here on its id may be
// reused, so an interruption must no longer touch it.
void tool_ended(ToolId tool);

// A signal that came to this program from `sender`: when `from_tool(tool, sender)` says that the
// sender is of a recorded tool's group, the signal is kept for that tool, whose run then ends it
// and fails, and true is returned; otherwise the signal is an interruption of the run.
bool take_signal_from_tool(bool (*from_tool)(ToolId tool, std::int64_t sender),
                           std::int64_t sender, std::string_view signal);
// The signal kept for the tool, if its group sent one.
std::optional<SignalFromTool> signal_from_tool(ToolId tool);

// How long a forced end may take before whoever forced it (an interruption, or a run ending what
// its tool left behind) goes on without it.
inline constexpr std::chrono::seconds force_limit{5};

// What an interruption does to a tool; the platform supplies it.
struct ToolControl {
  void (*ask_to_end)(ToolId);
  void (*force_to_end)(ToolId);
  bool (*has_ended)(ToolId);  // ended, though perhaps not yet reaped
};

// Marks the run as interrupted, asks every recorded tool to end, forces those still running after
// `grace`, and gives back the names of the test cases that were running, in byte order.
std::vector<std::string_view> end_running_tools(const ToolControl& control,
                                                std::chrono::milliseconds grace);

// The one line that an interrupted run writes to standard error.
std::string interruption_line(std::string_view cause, const std::vector<std::string_view>& tests);

}  // namespace review
