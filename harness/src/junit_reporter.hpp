// The JUnit XML report: it keeps each ended test and, when the run finishes, writes one file with
// a testsuites element holding one testsuite named after the program, one testcase per selected
// test in registry order. The file appears whole or not at all.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "reporter.hpp"

namespace harness::internal {

// The program's file name without its directory and without ".exe": the suite's name.
std::string suite_name_of(std::string_view program);

// The whole document for the tests given, in the order given.
struct JunitCase {
  const TestEntry* entry = nullptr;
  TestResult result;
};
std::string junit_document(std::string_view suite, const std::vector<JunitCase>& cases,
                           const RunSummary& summary,
                           std::chrono::system_clock::time_point started);

class JunitReporter final : public Reporter {
 public:
  JunitReporter(std::string path, std::string suite)
      : path_(std::move(path)), suite_(std::move(suite)) {}

  void run_started(const RunStart& start) override;
  void test_started(const TestEntry& /*entry*/) override {}
  void test_ended(std::size_t position, const TestEntry& entry, const TestResult& result) override;
  void test_running_long(const TestEntry& /*entry*/,
                         std::chrono::milliseconds /*running_for*/) override {}
  void run_finished(const RunSummary& summary) override;
  std::optional<std::string> error_line() const override;

 private:
  std::string path_;
  std::string suite_;
  std::chrono::system_clock::time_point started_{};
  std::vector<std::optional<JunitCase>> cases_;  // by position in the selection
  std::optional<Error> error_;
};

}  // namespace harness::internal
