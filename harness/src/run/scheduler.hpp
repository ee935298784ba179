// The scheduler: it starts the selected tests, each on a new thread, at most worker-count at
// once, collects their results in the order in which they end and passes every event to the
// reporters as it happens. Only the calling thread talks to the reporters.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>

#include "execution/result.hpp"
#include "execution/test_execution.hpp"
#include "harness/harness.hpp"
#include "options/selection.hpp"
#include "report/reporter_group.hpp"
#include "system/sink.hpp"
#include "system/threads.hpp"

namespace harness::internal {

struct SchedulerSettings {
  std::size_t workers = 1;
  // When more than one test may run at once, a test still running this long after its start is
  // announced once.
  std::chrono::milliseconds running_long_after{};
  // When the limits were set (TEST_TIME_LIMITS), a test still running at its kind's warning limit
  // and again at its critical limit is announced as well, whatever the worker count; a limit of 0,
  // which every test reaches as it starts, is not.
  bool announce_time_limits = false;
  ExecutionSettings execution;
};

// Runs the selection to its end, or until a report cannot be written, a thread cannot be started
// (said on `sink`'s standard error) or the run is interrupted; the tests already running are
// waited for. The finish of the reports is the caller's.
RunSummary run_tests(std::span<const TestEntry> entries, const Selection& selection,
                     const SchedulerSettings& settings, ThreadStarter& starter,
                     ReporterGroup& reporters, Sink& sink);

}  // namespace harness::internal
