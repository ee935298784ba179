// Running one test: capture, notes and its deadline around the body, then the one judgement of
// its end and its time.
#include "execution/test_execution.hpp"

#include <chrono>
#include <optional>

#include "execution/capture.hpp"
#include "execution/deadline_scope.hpp"
#include "execution/judgement.hpp"
#include "execution/notes_scope.hpp"

namespace harness::internal {

TestResult execute_test(const TestEntry& entry, const ExecutionSettings& settings) {
  using Clock = std::chrono::steady_clock;
  TestRun run;
  run.limit = settings.limits.of(entry.kind);
  run.end_after = settings.end_slow ? run.limit.end_after : std::nullopt;
  run.fail_slow = settings.fail_slow;
  BodyEnd end;
  const auto started = Clock::now();
  {
    std::optional<CaptureScope> capture;
    if (settings.capture) capture.emplace(run.output);
    const NotesScope notes(run.notes, run.notices);
    const DeadlineScope deadline(run.end_after
                                     ? std::optional(deadline_after(started, *run.end_after))
                                     : std::nullopt);
    end = invoke_body(entry.body);
  }
  run.duration = Clock::now() - started;
  return judge(entry, std::move(end), std::move(run));
}

}  // namespace harness::internal
