// Running one test: capture, notes, the judgement of its end, its pace and --fail-slow.
#include "test_execution.hpp"

#include <chrono>
#include <optional>

#include "capture.hpp"
#include "notes_scope.hpp"
#include "outcome.hpp"
#include "seconds_text.hpp"
#include "source_path.hpp"

namespace harness::internal {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds with six decimals and the unit, so that also a limit of a few milliseconds is told
// apart from the time taken, e.g. "1.250000s".
std::string seconds_with_six_decimals(std::chrono::nanoseconds duration) {
  return format_seconds(std::chrono::duration<double>(duration).count(), 6) + "s";
}

// Under --fail-slow a test that passed but took longer than its kind's critical limit fails.
void fail_if_too_slow(const TestEntry& entry, const TimeLimit& limit, TestResult& result) {
  if (result.verdict != Verdict::passed || result.pace != Pace::very_slow) return;
  result.verdict = Verdict::failed;
  result.label.clear();
  const std::string too_slow = "test " + std::string(entry.name) + " took " +
                               seconds_with_six_decimals(result.duration) +
                               ", longer than the critical limit of " +
                               seconds_with_six_decimals(limit.critical) + " for " +
                               std::string(kind_name(entry.kind)) + " tests";
  result.failure_message += too_slow + "\n";
  result.failure_title = too_slow;
}

}  // namespace

TestResult execute_test(const TestEntry& entry, const ExecutionSettings& settings) {
  TestResult result;
  BodyEnd end;
  const auto started = Clock::now();
  {
    std::optional<CaptureScope> capture;
    if (settings.capture) capture.emplace(result.output);
    const NotesScope notes(result.notes);
    end = invoke_body(entry.body);
  }
  result.duration = Clock::now() - started;
  Judgement judgement = judge(entry, end);
  result.verdict = judgement.verdict;
  result.label = std::move(judgement.label);
  result.failure_message = std::move(judgement.message);
  result.failure_title = std::move(judgement.title);
  if (end.where && result.verdict == Verdict::failed) {
    result.location = CheckLocation{native_source_path(end.where->file_name()), end.where->line(),
                                    end.where->column()};
  }
  const TimeLimit& limit = settings.limits.of(entry.kind);
  result.pace = pace_of(result.duration, limit);
  if (settings.fail_slow) fail_if_too_slow(entry, limit, result);
  if (result.verdict != Verdict::failed) result.notes.clear();
  return result;
}

}  // namespace harness::internal
