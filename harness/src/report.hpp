// The text of the report, the listing and the notices, built as plain strings so that the layout
// can be tested without running anything. Every line ends with '\n'.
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
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.hpp"
#include "outcome.hpp"
#include "result.hpp"
#include "selection.hpp"

namespace harness::internal {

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
std::string result_line(const TestEntry& entry, Verdict verdict, std::string_view note, bool color,
                        std::string_view duration = {});

// " (0.012s)", " (0.612s, slow)" in yellow or " (1.234s, very slow)" in red.
std::string duration_mark(std::chrono::nanoseconds duration, Pace pace, bool color);

// Seconds with the given number of decimals, e.g. "0.52".
std::string format_seconds(double seconds, int decimals);

// The one character per test of --quiet: '.', 'F' or 'i'.
std::string quiet_mark(Verdict verdict, bool color);

// How many quiet marks go on one line.
inline constexpr std::size_t quiet_marks_per_line = 80;

// A titled section with the output of each test under "---- NAME output ----"; nothing when
// there is no output to show.
std::string output_section(std::string_view title, std::span<const NamedOutput> outputs);

// The notes of a failed test, each as a line "--- TITLE ---" and its text; nothing without notes.
std::string notes_text(std::span<const FailureNote> notes);

// "failed tests:" and the names, one per line, in ascending byte order.
std::string failed_names_section(std::vector<std::string_view> names);

// "result: ok | 2 passed, 0 failed, 0 ignored, 0 measured, 0 filtered out | 0.52s"
// preceded by an empty line; "FAILED" in place of "ok" unless `passed`.
std::string closing_line(const Counts& counts, bool passed, std::chrono::duration<double> elapsed,
                         bool color);

// "test NAME has been running for over 60 seconds"
std::string running_long_notice(std::string_view name, std::chrono::milliseconds after);

// "NAME: test" for each selected row, then "2 tests, 0 benchmarks".
std::string listing(std::span<const TestEntry> entries, const Selection& selection);

}  // namespace harness::internal
