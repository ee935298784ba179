// The events of a run, as the reporters receive them. The scheduler calls them all on the
// harness's own thread, in the order in which things happen; it formats nothing itself. A
// streaming reporter (streaming_reporter.hpp) writes each event as it comes, a cumulative one
// (cumulative_reporter.hpp) keeps the results and writes once, at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "execution/result.hpp"
#include "harness/harness.hpp"

namespace harness::internal {

struct RunStart {
  std::size_t tests = 0;  // selected, ignored ones included
  std::size_t filtered_out = 0;
  std::size_t workers = 1;
  std::chrono::system_clock::time_point wall_clock{};  // when the run started
  std::vector<const TestEntry*> selected;  // the `tests` selected rows, in registry order
};

// Every event has a default that does nothing, so that a reporter overrides only what it writes.
class Reporter {
 public:
  Reporter() = default;
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;
  virtual ~Reporter() = default;

  // Under --list, the one event in place of a run: the selected rows, in registry order.
  virtual void tests_listed(std::span<const TestEntry* const> /*selected*/) {}

  virtual void run_started(const RunStart& /*start*/) {}
  // `selection_index` is the test's place in the selection, which is in registry order.
  virtual void test_started(std::size_t /*selection_index*/, const TestEntry& /*entry*/) {}
  virtual void test_ended(std::size_t /*selection_index*/, const TestEntry& /*entry*/,
                          const TestResult& /*result*/) {}
  virtual void test_running_long(const TestEntry& /*entry*/,
                                 std::chrono::milliseconds /*running_for*/) {}
  // What the running test told about itself (harness::notice), as it told it.
  virtual void test_notice(const TestEntry& /*entry*/, std::string_view /*text*/) {}
  // The run is over, also one that stopped early: a report that keeps the results writes them
  // now, before run_finished, so that the last word of those that stream can say whether that
  // worked.
  virtual void run_ended(const RunSummary& /*summary*/) {}
  // The last event of a run that was not interrupted, also of one that stopped early.
  virtual void run_finished(const RunSummary& /*summary*/) {}
  // The last event of an interrupted run (`cause` such as "SIGTERM"): the process is about to
  // end, and the tests still running will not end.
  virtual void run_interrupted(std::string_view /*cause*/) {}

  // What failed once a write has failed, e.g. "io error when writing the report: Broken pipe";
  // after that the reporter writes nothing more.
  virtual std::optional<base::Error> error() const = 0;
};

}  // namespace harness::internal
