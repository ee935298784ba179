// Keeping the results of a run for a report that writes once.
#include "report/cumulative_reporter.hpp"

#include <string>

namespace harness::internal {

// Builds one record per selected test when the run starts, in selection order, so that the index
// of each later event finds its record directly. Started and ended events fill in that record. A
// normal end and an interruption both hand the records to the same write step, which remembers a
// failure.
void CumulativeReporter::run_started(const RunStart& start) {
  started_ = start.wall_clock;
  clock_started_ = std::chrono::steady_clock::now();
  tests_.clear();
  for (const TestEntry* entry : start.selected) tests_.push_back(KeptTest{entry, false, {}});
}

void CumulativeReporter::test_started(std::size_t selection_index, const TestEntry& /*entry*/) {
  if (selection_index < tests_.size()) tests_[selection_index].started = true;
}

void CumulativeReporter::test_ended(std::size_t selection_index, const TestEntry& /*entry*/,
                                    const TestResult& result) {
  if (selection_index < tests_.size()) tests_[selection_index].result = result;
}

void CumulativeReporter::run_ended(const RunSummary& summary) {
  write(summary.elapsed, summary.stopped_by);
}

void CumulativeReporter::run_interrupted(std::string_view cause) {
  // No summary exists here, so the elapsed time comes from the steady clock, which wall-clock
  // changes don't affect. The joined text lives only until this call returns.
  write(std::chrono::steady_clock::now() - clock_started_, "interrupted by " + std::string(cause));
}

void CumulativeReporter::write(std::chrono::duration<double> elapsed,
                               std::string_view stopped_by) {
  if (error_) return;
  if (auto written = write_report(KeptRun{tests_, started_, elapsed, stopped_by}); !written) {
    error_ = std::move(written.error());
  }
}

std::optional<base::Error> CumulativeReporter::error() const { return error_; }

}  // namespace harness::internal
