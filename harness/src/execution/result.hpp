// What the run learns about one test and about itself: a test's result, made once by the
// judgement of its end (verdict, failure message, where the check stands, notes, captured
// output, time) and read as it is by every report; the run's counts and its exit status.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options/time_limits.hpp"

namespace harness::internal {

enum class Verdict : std::uint8_t { passed, failed, ignored };

// A titled text that a body attaches to its test, shown only if the test fails.
struct FailureNote {
  std::string title;
  std::string text;
};

// Where a failed check stands, the file with the build platform's path separator.
struct CheckLocation {
  std::string file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

struct TestResult {
  Verdict verdict = Verdict::passed;
  std::string label;            // after the verdict: "failed as expected", or the reason it is ignored
  std::string failure_message;  // empty when the body ended as its row says it should
  std::string failure_title;    // its one-line gist, for a report that titles each failure
  std::optional<CheckLocation> location;  // of the failed check, when a check ended the body
  std::string output;                     // what the test printed while capture was on
  std::vector<FailureNote> notes;         // kept only when the test failed
  std::vector<std::string> notices;       // what the body told as it ran, whatever its outcome
  // What the test said about its end as the console and the JUnit file show it: the failure
  // message, then each note as a line "--- TITLE ---" and its text. Empty for a test that ended
  // as its row says it should.
  std::string report;
  std::chrono::nanoseconds duration{};
  Pace pace = Pace::normal;
};

struct Counts {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
};

// The run as a whole when it ends. A run that did not get to its end (a command line or setting
// that was refused, a thread that could not be started, a report that could not be written while
// tests were still to run) is not complete.
struct RunSummary {
  Counts counts;
  std::chrono::duration<double> elapsed{};
  bool complete = false;
  // Why a run that had started stopped before every selected test ended, e.g. "io error when
  // writing the report: Broken pipe"; empty for a run that got to its end.
  std::string stopped_by;
  // A report, a marker file or a test's uncaptured output could not be written.
  bool report_failed = false;

  // What the verdict of the closing line and of the last event says; it agrees with the exit
  // status.
  bool passed() const { return complete && !report_failed && counts.failed == 0; }
};

// The one place where the run's end becomes the process's exit status.
inline constexpr int failure_status = 101;

// 0 when the run got to its end with no failed test and everything could be written; 101 otherwise.
inline int exit_status(const RunSummary& summary, bool write_failed) {
  return summary.passed() && !write_failed ? 0 : failure_status;
}

}  // namespace harness::internal
