// The scheduler: at most worker-count tests at once, each on a thread of its own, their ends
// collected through one queue, every event passed to the reporters on the calling thread.
#include "run/scheduler.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/result_queue.hpp"
#include "system/threads.hpp"

namespace harness::internal {
namespace {

using Clock = std::chrono::steady_clock;

class Scheduler {
 public:
  Scheduler(std::span<const TestEntry> entries, const Selection& selection,
          const SchedulerSettings& settings, ThreadStarter& starter, ReporterGroup& reporters,
          Sink& sink)
      : entries_(entries),
        selection_(selection),
        settings_(settings),
        starter_(starter),
        reporters_(reporters),
        sink_(sink) {}

  RunSummary execute_all();

 private:
  struct Running {
    Thread thread;
    Clock::time_point started;
    std::vector<std::chrono::milliseconds> notices;  // how long after the start, ascending
    std::size_t announced = 0;                       // how many of them have been made

    std::optional<Clock::time_point> next_notice() const {
      if (announced == notices.size()) return std::nullopt;
      return started + notices[announced];
    }
  };

  const TestEntry& entry_of(std::size_t selection_index) const {
    return entries_[selection_.tests[selection_index].registry_index];
  }
  std::vector<std::chrono::milliseconds> notices_of(const TestEntry& entry) const;
  void start_next();
  FinishedTest wait_for_one();
  void record(FinishedTest finished);
  void join_ended();

  template <class Event>
  void emit(const Event& event) {
    // After a failed write or an interruption no test starts: the run stops, and says why in
    // the reports still standing.
    std::optional<std::string> stop = reporters_.emit(event);
    if (stop && stopped_by_.empty()) stopped_by_ = std::move(*stop);
  }

  std::span<const TestEntry> entries_;
  const Selection& selection_;
  const SchedulerSettings& settings_;
  ThreadStarter& starter_;
  ReporterGroup& reporters_;
  Sink& sink_;

  ResultQueue queue_;
  std::map<std::size_t, Running> running_;  // by selection index
  // Threads whose test has ended, joined once the next tests have started: a thread's exit then
  // overlaps the start of the next, where waiting for it first would put it in line.
  std::vector<Thread> ended_threads_;
  Counts counts_;
  std::size_t next_ = 0;
  std::size_t ended_ = 0;
  std::string stopped_by_;  // why no further test starts
};

std::vector<std::chrono::milliseconds> Scheduler::notices_of(const TestEntry& entry) const {
  std::vector<std::chrono::milliseconds> notices;
  if (settings_.workers > 1) notices.push_back(settings_.running_long_after);
  if (settings_.announce_time_limits) {
    const TimeLimit& limit = settings_.execution.limits.of(entry.kind);
    for (const std::chrono::milliseconds at : {limit.warning, limit.critical}) {
      if (at > at.zero()) notices.push_back(at);
    }
  }
  std::ranges::sort(notices);
  const auto repeated = std::ranges::unique(notices);
  notices.erase(repeated.begin(), repeated.end());
  return notices;
}

void Scheduler::start_next() {
  const std::size_t selection_index = next_++;
  const SelectedTest& test = selection_.tests[selection_index];
  const TestEntry& entry = entries_[test.registry_index];
  if (!test.run) {
    TestResult ignored;
    ignored.verdict = Verdict::ignored;
    ignored.label = std::string(entry.ignore_message.value_or(""));
    record({selection_index, std::move(ignored)});
    return;
  }

  const ExecutionSettings execution = settings_.execution;
  ResultQueue& queue = queue_;
  // The test's end is recorded on this thread, so its start is always reported first, and only
  // for a test that did start.
  const auto work = [&queue, &entry, selection_index, execution] {
    set_current_thread_name(entry.name);
    queue.push({selection_index, execute_test(entry, execution)});
  };
  auto thread = starter_.start(work);
  if (!thread && thread.error() == std::errc::resource_unavailable_try_again &&
      !ended_threads_.empty()) {
    // What the ended threads still hold may be what is missing.
    join_ended();
    thread = starter_.start(work);
  }
  if (thread) {
    emit([&](Reporter& reporter) { reporter.test_started(selection_index, entry); });
    running_.emplace(selection_index, Running{std::move(*thread), Clock::now(), notices_of(entry)});
  } else if (thread.error() == std::errc::resource_unavailable_try_again) {
    // A temporary limit on threads: the test runs here instead, and the next one tries again.
    emit([&](Reporter& reporter) { reporter.test_started(selection_index, entry); });
    record({selection_index, execute_test(entry, execution)});
  } else {
    const std::string reason = "failed to spawn thread to run test: " + thread.error().message();
    write_error_line(sink_, reason);
    stopped_by_ = reason;
  }
}

FinishedTest Scheduler::wait_for_one() {
  while (true) {
    std::optional<Clock::time_point> deadline;
    for (const auto& [selection_index, running] : running_) {
      const auto due = running.next_notice();
      if (due && (!deadline || *due < *deadline)) deadline = due;
    }
    if (!deadline) break;
    if (auto finished = queue_.pop_until(*deadline)) return std::move(*finished);
    const auto now = Clock::now();
    for (auto& [selection_index, running] : running_) {
      for (auto due = running.next_notice(); due && *due <= now; due = running.next_notice()) {
        const std::chrono::milliseconds running_for = running.notices[running.announced++];
        const TestEntry& entry = entry_of(selection_index);
        emit([&](Reporter& reporter) { reporter.test_running_long(entry, running_for); });
      }
    }
  }
  return queue_.pop();
}

void Scheduler::join_ended() {
  for (Thread& thread : ended_threads_) thread.join();
  ended_threads_.clear();
}

void Scheduler::record(FinishedTest finished) {
  ++ended_;
  switch (finished.result.verdict) {
    case Verdict::passed:
      ++counts_.passed;
      break;
    case Verdict::failed:
      ++counts_.failed;
      break;
    case Verdict::ignored:
      ++counts_.ignored;
      break;
  }
  const TestEntry& entry = entry_of(finished.selection_index);
  emit([&](Reporter& reporter) {
    reporter.test_ended(finished.selection_index, entry, finished.result);
  });
}

RunSummary Scheduler::execute_all() {
  const auto started = Clock::now();
  counts_.filtered_out = selection_.filtered_out;
  RunStart start{selection_.tests.size(), selection_.filtered_out, settings_.workers,
                 std::chrono::system_clock::now(), {}};
  for (std::size_t selection_index = 0; selection_index < selection_.tests.size();
       ++selection_index) {
    start.selected.push_back(&entry_of(selection_index));
  }
  emit([&](Reporter& reporter) { reporter.run_started(start); });

  while (true) {
    while (stopped_by_.empty() && next_ < selection_.tests.size() &&
           running_.size() < settings_.workers) {
      start_next();
    }
    join_ended();
    // After a failed write or start no test starts, but those running are waited for, so that
    // no thread outlives the run.
    if (running_.empty()) break;
    FinishedTest finished = wait_for_one();
    const auto found = running_.find(finished.selection_index);
    ended_threads_.push_back(std::move(found->second.thread));
    running_.erase(found);
    record(std::move(finished));
  }

  RunSummary summary;
  summary.counts = counts_;
  summary.elapsed = Clock::now() - started;
  summary.complete = ended_ == selection_.tests.size();
  if (!summary.complete) summary.stopped_by = stopped_by_;
  return summary;
}

}  // namespace

RunSummary run_tests(std::span<const TestEntry> entries, const Selection& selection,
                     const SchedulerSettings& settings, ThreadStarter& starter,
                     ReporterGroup& reporters, Sink& sink) {
  return Scheduler(entries, selection, settings, starter, reporters, sink).execute_all();
}

}  // namespace harness::internal
