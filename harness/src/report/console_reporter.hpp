// The console report: a line (or a --quiet mark) per ended test and the notices as the run goes,
// then the output sections, the failed names and the closing line; under --list, the names.
//
//   running 3 tests
//   test alpha ... ok
//   test beta ... FAILED
//   test gamma ... ignored, needs a network
//
//   failures:
//
//   ---- beta output ----
//   test beta failed at demo/main.cpp:12:11:
//   ...
//
//   failed tests:
//       beta
//
//   result: FAILED | 1 passed, 1 failed, 1 ignored, 0 measured, 0 filtered out | 0.52s
//
// The layout's lines and sections are plain strings, each ending with '\n', so that they can be
// tested without running anything.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/streaming_reporter.hpp"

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

// It leaves test_started and run_interrupted to their defaults: a test's line comes when it ends,
// and an interruption is said on standard error by the program that handles it.
class ConsoleReporter final : public StreamingReporter {
 public:
  ConsoleReporter(Sink& sink, ConsoleStyle style)
      : StreamingReporter(sink, style.capture), style_(style) {}

  void tests_listed(std::span<const TestEntry* const> selected) override;
  void run_started(const RunStart& start) override;
  void test_ended(std::size_t selection_index, const TestEntry& entry,
                  const TestResult& result) override;
  void test_running_long(const TestEntry& entry, std::chrono::milliseconds running_for) override;
  void test_notice(const TestEntry& entry, std::string_view text) override;
  void run_finished(const RunSummary& summary) override;

 private:
  struct Kept {
    std::string_view name;
    std::string output;
  };

  void end_quiet_line();

  ConsoleStyle style_;
  std::size_t quiet_column_ = 0;
  std::vector<Kept> passed_output_;
  std::vector<Kept> failed_output_;
  std::vector<std::string_view> failed_names_;
};

// The layout.

struct NamedOutput {
  std::string_view name;
  std::string_view output;
};

// "running 3 tests"
std::string running_line(std::size_t count);

// The name with the labels of compile_fail and compile_only rows.
std::string display_name(const TestEntry& entry);

// "test NAME ... ok", "test NAME ... ok (failed as expected)", "test NAME ... FAILED",
// "test NAME ... ignored" or "test NAME ... ignored, REASON", then the duration mark if any.
std::string result_line(const TestEntry& entry, Verdict verdict, std::string_view label,
                        bool color, std::string_view duration = {});

// " (0.012s)", " (0.612s, slow)" in yellow or " (1.234s, very slow)" in red.
std::string duration_mark(std::chrono::nanoseconds duration, Pace pace, bool color);

// The one character per test of --quiet: '.', 'F' or 'i'.
std::string quiet_mark(Verdict verdict, bool color);

// How many quiet marks go on one line.
inline constexpr std::size_t quiet_marks_per_line = 80;

// A titled section with the output of each test under "---- NAME output ----"; nothing when
// there is no output to show.
std::string output_section(std::string_view title, std::span<const NamedOutput> outputs);

// "failed tests:" and the names, one per line, in ascending byte order.
std::string failed_names_section(std::vector<std::string_view> names);

// "result: ok | 2 passed, 0 failed, 0 ignored, 0 measured, 0 filtered out | 0.52s"
// preceded by an empty line; "FAILED" in place of "ok" unless `passed`.
std::string closing_line(const Counts& counts, bool passed, std::chrono::duration<double> elapsed,
                         bool color);

// "test NAME has been running for over 60 seconds"
std::string running_long_notice(std::string_view name, std::chrono::milliseconds after);

// "NAME: test" for each selected row, then "2 tests, 0 benchmarks".
std::string listing(std::span<const TestEntry* const> selected);

}  // namespace harness::internal
