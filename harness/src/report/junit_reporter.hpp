// The JUnit XML report: it keeps each ended test and, when the run finishes or is interrupted,
// writes one file with a testsuites element holding one testsuite named after the program, one
// testcase per selected test in registry order. A test that did not end (the run stopped or was
// interrupted first) is an error that says why. The attributes are those that the JUnit schema
// of CI servers allows (junit-10.xsd), and the file is written as a shell's '>' would.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "report/reporter.hpp"

namespace harness::internal {

// The program's file name without its directory and without ".exe": the suite's name.
std::string suite_name_of(std::string_view program);

// One selected test as the report shows it.
struct JunitCase {
  const TestEntry* entry = nullptr;
  bool started = false;
  std::optional<TestResult> result;  // nothing: the test did not end
};

// The whole document for the tests given, in the order given, with the program's properties. `stopped_by` says why the tests
// without a result did not end (e.g. "interrupted by SIGTERM").
std::string junit_document(std::string_view suite, std::span<const RunProperty> properties,
                           const std::vector<JunitCase>& cases,
                           std::chrono::duration<double> elapsed,
                           std::chrono::system_clock::time_point started,
                           std::string_view stopped_by);

class JunitReporter final : public Reporter {
 public:
  // The properties are the program's, which outlive the reporter.
  JunitReporter(std::string path, std::string suite, std::span<const RunProperty> properties = {})
      : path_(std::move(path)), suite_(std::move(suite)), properties_(properties) {}

  // A listing is no run: it leaves no report.
  void tests_listed(std::span<const TestEntry* const> /*selected*/) override {}
  void run_started(const RunStart& start) override;
  void test_started(std::size_t selection_index, const TestEntry& entry) override;
  void test_ended(std::size_t selection_index, const TestEntry& entry,
                  const TestResult& result) override;
  void test_running_long(const TestEntry& /*entry*/,
                         std::chrono::milliseconds /*running_for*/) override {}
  void run_finished(const RunSummary& summary) override;
  void run_interrupted(std::string_view cause) override;
  bool writes_at_end() const override { return true; }
  std::optional<base::Error> error() const override;

 private:
  void write(std::chrono::duration<double> elapsed, std::string_view stopped_by);

  std::string path_;
  std::string suite_;
  std::span<const RunProperty> properties_;
  std::chrono::system_clock::time_point started_{};
  std::chrono::steady_clock::time_point clock_started_{};
  std::vector<JunitCase> cases_;  // by selection index
  std::optional<base::Error> error_;
};

}  // namespace harness::internal
