// How a body ended, and the judgement of that end: under the row's expected_failure and the time
// that the test took, the one result that every report reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "execution/result.hpp"
#include "harness/harness.hpp"
#include "options/time_limits.hpp"

namespace harness::internal {

// Source paths in the form of the build platform: the locations of failed checks take the
// registry row's form, so that one file has one name in a report.
// The path with each '/' replaced by the separator.
std::string with_separator(std::string_view path, char separator);
// The path with the build platform's separator.
std::string native_source_path(std::string_view path);

enum class EndCause : std::uint8_t { success, returned_failure, check_failed, exception, no_body };

struct BodyEnd {
  EndCause cause = EndCause::success;
  std::string message;                  // the failure's own message
  std::optional<CheckLocation> where;  // where the failed check stands, in the row's path form
};

// Runs the body and catches whatever ends it: a returned failure, a failed check or any other
// exception.
BodyEnd invoke_body(TestBody body);

// What the run saw of the test besides the end of its body.
struct TestRun {
  std::string output;              // what the test printed while capture was on
  std::vector<FailureNote> notes;  // what the body attached to its test
  std::chrono::nanoseconds duration{};
  TimeLimit limit{};  // of the test's kind
  // Under --end-slow: the limit past which the test fails, however its body ended.
  std::optional<std::chrono::milliseconds> end_after{};
  bool fail_slow = false;  // a passing test slower than its critical limit fails
  std::vector<std::string> notices;  // what the body told as it ran
};

// The test's result: its verdict, the label after it in the result line, the failure message
// with its one-line title, where the failed check stands and what the reports show.
TestResult judge(const TestEntry& entry, BodyEnd end, TestRun run = {});

}  // namespace harness::internal
