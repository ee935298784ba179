// The console report: a line (or a --quiet mark) per ended test and the notices as the run goes,
// then the output sections, the failed names and the closing line. The first failed write is kept
// and everything after it is dropped, so that the run can end with that error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "reporter.hpp"
#include "sink.hpp"

namespace harness::internal {

struct ConsoleStyle {
  bool color = false;
  bool quiet = false;
  bool show_output = false;
  // Without capture a failure message and its notes go to standard error as the test ends.
  bool capture = true;
  // Each result line also shows the test's time, marked when it was slow.
  bool durations = false;
};

class ConsoleReporter final : public Reporter {
 public:
  ConsoleReporter(Sink& sink, ConsoleStyle style) : sink_(sink), style_(style) {}

  void run_started(const RunStart& start) override;
  void test_started(std::size_t position, const TestEntry& entry) override;
  void test_ended(std::size_t position, const TestEntry& entry, const TestResult& result) override;
  void test_running_long(const TestEntry& entry, std::chrono::milliseconds running_for) override;
  void run_finished(const RunSummary& summary) override;
  // The program that handles the interruption says so on standard error.
  void run_interrupted(std::string_view /*cause*/) override {}
  std::optional<std::string> error_line() const override;

 private:
  struct Kept {
    std::string_view name;
    std::string output;
  };

  void write(Stream stream, std::string_view text);
  void end_quiet_line();

  Sink& sink_;
  ConsoleStyle style_;
  std::optional<Error> error_;
  std::size_t quiet_column_ = 0;
  std::vector<Kept> passed_output_;
  std::vector<Kept> failed_output_;
  std::vector<std::string_view> failed_names_;
};

}  // namespace harness::internal
