// Running one test: capture, notes, its deadline, the judgement of its end, its pace, --end-slow
// and --fail-slow.
#include "execution/test_execution.hpp"

#include <chrono>
#include <optional>

#include "execution/capture.hpp"
#include "execution/deadline_scope.hpp"
#include "execution/notes_scope.hpp"
#include "execution/outcome.hpp"
#include "text/number.hpp"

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

// Under --end-slow a test that ran past its kind's end-after limit fails, however its body ended:
// what the body waited for was ended at the limit, and whatever the body said after that (most
// likely a failed check of a tool that did not finish) follows the line that says why.
void fail_past_end_after(const TestEntry& entry, std::chrono::milliseconds end_after,
                         TestResult& result) {
  if (result.duration <= end_after) return;
  result.verdict = Verdict::failed;
  result.label.clear();
  const std::string ended = "test " + std::string(entry.name) + " took " +
                            seconds_with_six_decimals(result.duration) +
                            ", past the end-after limit of " + seconds_with_six_decimals(end_after) +
                            " for " + std::string(kind_name(entry.kind)) + " tests";
  result.failure_message = ended + "\n" + result.failure_message;
  result.failure_title = ended;
}

}  // namespace

TestResult execute_test(const TestEntry& entry, const ExecutionSettings& settings) {
  TestResult result;
  BodyEnd end;
  const TimeLimit& limit = settings.limits.of(entry.kind);
  const std::optional<std::chrono::milliseconds> end_after =
      settings.end_slow ? limit.end_after : std::nullopt;
  const auto started = Clock::now();
  {
    std::optional<CaptureScope> capture;
    if (settings.capture) capture.emplace(result.output);
    const NotesScope notes(result.notes);
    const DeadlineScope deadline(end_after ? std::optional(deadline_after(started, *end_after))
                                           : std::nullopt);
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
  result.pace = pace_of(result.duration, limit);
  if (end_after) fail_past_end_after(entry, *end_after, result);
  if (settings.fail_slow) fail_if_too_slow(entry, limit, result);
  if (result.verdict != Verdict::failed) result.notes.clear();
  return result;
}

}  // namespace harness::internal
