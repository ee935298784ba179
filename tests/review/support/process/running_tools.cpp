// The record of running test cases and tools behind one lock, and the ending of the tools.
#include "support/process/running_tools.hpp"

#include <algorithm>
#include <condition_variable>

namespace review {

namespace {

// Keeps, behind one mutex, which test cases and tools are in progress, and lets one call bring the
// run to a stop. Test cases and tools enter and leave the lists as they begin and end, and a
// signal is filed under the tool whose group sent it. end_running_tools sets the interrupted flag,
// which is never cleared; threads that then come to enter or leave block for good, while the
// interrupting thread ends the tools.
struct Record {
  std::mutex lock;
  std::condition_variable tool_gone;  // a tool was taken off the record
  std::condition_variable never;      // what a thread waits on once the run is interrupted
  bool interrupted = false;
  std::vector<std::string_view> tests;
  std::vector<ToolId> tools;
  std::vector<std::pair<ToolId, SignalFromTool>> signals;  // from the group of a recorded tool
};

// Never destroyed: an interruption may still use it while the process is ending.
Record& record() {
  static Record* const the_record = new Record;
  return *the_record;
}

[[noreturn]] void wait_for_the_end(std::unique_lock<std::mutex>& hold) {
  // Nothing notifies this condition, and the loop absorbs spurious wake-ups. Waiting gives up the
  // lock, which end_running_tools needs to go on.
  for (;;) record().never.wait(hold);
}

template <class Predicate>
bool wait_until(std::unique_lock<std::mutex>& hold, Predicate done,
                std::chrono::steady_clock::time_point deadline) {
  // Tools that end are seen through has_ended, which nothing signals; hence the short waits.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    record().tool_gone.wait_for(hold, std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

RunningTest::RunningTest(std::string_view name) : name_(name) {
  Record& r = record();
  std::unique_lock hold(r.lock);
  if (r.interrupted) wait_for_the_end(hold);
  r.tests.push_back(name_);
}

RunningTest::~RunningTest() {
  Record& r = record();
  std::unique_lock hold(r.lock);
  if (r.interrupted) wait_for_the_end(hold);
  std::erase(r.tests, name_);
}

ToolStart::ToolStart() : hold_(record().lock) {
  if (record().interrupted) wait_for_the_end(hold_);
}

// Takes no lock: the live ToolStart already holds it, and the mutex is not recursive.
void ToolStart::started(ToolId tool) { record().tools.push_back(tool); }

void tool_ended(ToolId tool) {
  Record& r = record();
  std::unique_lock hold(r.lock);
  std::erase(r.tools, tool);
  // A later tool may get the same id and must not inherit this one's signals.
  std::erase_if(r.signals, [&](const auto& kept) { return kept.first == tool; });
  r.tool_gone.notify_all();
  // Comes last because it does not return: the interrupting thread must first see the tool gone
  // from the list.
  if (r.interrupted) wait_for_the_end(hold);
}

bool take_signal_from_tool(bool (*from_tool)(ToolId tool, std::int64_t sender),
                           std::int64_t sender, std::string_view signal) {
  Record& r = record();
  const std::lock_guard hold(r.lock);
  for (const ToolId tool : r.tools) {
    if (!from_tool(tool, sender)) continue;
    r.signals.emplace_back(tool, SignalFromTool{sender, std::string(signal)});
    return true;
  }
  return false;
}

std::optional<SignalFromTool> signal_from_tool(ToolId tool) {
  Record& r = record();
  const std::lock_guard hold(r.lock);
  for (const auto& [from, signal] : r.signals) {
    if (from == tool) return signal;
  }
  return std::nullopt;
}

std::vector<std::string_view> end_running_tools(const ToolControl& control,
                                                std::chrono::milliseconds grace) {
  Record& r = record();
  std::unique_lock hold(r.lock);
  r.interrupted = true;
  std::vector<std::string_view> tests = r.tests;
  std::ranges::sort(tests);
  // Reads the list afresh on each call, as tool_ended may shorten it during the waits; with no
  // tools it is true at once.
  const auto all_ended = [&] { return std::ranges::all_of(r.tools, control.has_ended); };
  for (const ToolId tool : r.tools) control.ask_to_end(tool);
  if (!wait_until(hold, all_ended, std::chrono::steady_clock::now() + grace)) {
    for (const ToolId tool : r.tools) {
      if (!control.has_ended(tool)) control.force_to_end(tool);
    }
    // The result is ignored: after force_limit the names are returned even if a tool still runs.
    wait_until(hold, all_ended, std::chrono::steady_clock::now() + force_limit);
  }
  return tests;
}

// Cause "SIGINT" with tests a and b gives "interrupted by SIGINT; tests still running: a, b" and a
// newline.
std::string interruption_line(std::string_view cause, const std::vector<std::string_view>& tests) {
  std::string line = "interrupted by " + std::string(cause);
  if (tests.empty()) return line + "; no test was running\n";
  line += tests.size() == 1 ? "; test still running: " : "; tests still running: ";
  for (std::size_t i = 0; i < tests.size(); ++i) {
    if (i > 0) line += ", ";
    line += tests[i];
  }
  return line + "\n";
}

}  // namespace review
