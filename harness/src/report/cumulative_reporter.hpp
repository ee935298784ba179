// The base of the reports that keep the results and write once, when the run ends or is
// interrupted (the JUnit file): it keeps every selected test, whether it started and how it
// ended, and the first failed write, after which it writes nothing more.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "report/reporter.hpp"

namespace harness::internal {

// One selected test as the run left it.
struct KeptTest {
  const TestEntry* entry = nullptr;
  bool started = false;
  std::optional<TestResult> result;  // nothing: the test did not end
};

// The whole run, once it is over.
struct KeptRun {
  std::span<const KeptTest> tests;  // every selected test, in registry order
  std::chrono::system_clock::time_point started{};
  std::chrono::duration<double> elapsed{};
  // Why the tests without a result did not end (e.g. "interrupted by SIGTERM"); empty when
  // every test ended.
  std::string_view stopped_by;
};

class CumulativeReporter : public Reporter {
 public:
  void run_started(const RunStart& start) final;
  void test_started(std::size_t selection_index, const TestEntry& entry) final;
  void test_ended(std::size_t selection_index, const TestEntry& entry,
                  const TestResult& result) final;
  void run_ended(const RunSummary& summary) final;
  void run_interrupted(std::string_view cause) final;
  std::optional<base::Error> error() const final;

 protected:
  CumulativeReporter() = default;

  // Writes the whole report of the run; called once.
  virtual std::expected<void, base::Error> write_report(const KeptRun& run) = 0;

 private:
  void write(std::chrono::duration<double> elapsed, std::string_view stopped_by);

  std::chrono::system_clock::time_point started_{};
  std::chrono::steady_clock::time_point clock_started_{};
  std::vector<KeptTest> tests_;  // by selection index
  std::optional<base::Error> error_;
};

}  // namespace harness::internal
