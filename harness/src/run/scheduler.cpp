// The scheduler: at most worker-count tests at once, each on a thread of its own, their ends
// collected through one queue, every event passed to the reporters on the calling thread.
// Starting a thread takes this thread longer than a short test takes to run; so while tests run
// and none has ended, the next test's thread is started already and waits at a gate for its
// test's turn, or for the run's end if that comes first, when it ends unused. One such thread is
// enough: with one worker it is the whole gain, and with more every other start is still made
// when a test ends, since a gate opened costs this thread more than a start made in its spare
// time saves.
#include "run/scheduler.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "execution/notes_scope.hpp"
#include "execution/result.hpp"
#include "run/result_queue.hpp"
#include "system/threads.hpp"

namespace harness::internal {
namespace {

using Clock = std::chrono::steady_clock;

// Where a test's thread waits until its test may run.
class StartGate {
 public:
  explicit StartGate(bool open) : state_(open ? State::run_test : State::waiting) {}

  // Lets the thread go on: to run its test, or to end without.
  void open(bool run) {
    {
      const std::lock_guard lock(mutex_);
      state_ = run ? State::run_test : State::end_unused;
    }
    opened_.notify_one();
  }

  // Whether the test is to run, once the gate is open.
  bool wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return state_ != State::waiting; });
    return state_ == State::run_test;
  }

 private:
  enum class State : std::uint8_t { waiting, run_test, end_unused };
  std::mutex mutex_;
  std::condition_variable opened_;
  State state_;
};

// What a test's thread shares with the harness's thread: the gate it waits at, and the result
// it writes before it says, through the queue, that its test has ended. One allocation per test.
struct TestSlot {
  explicit TestSlot(bool open) : gate(open) {}
  StartGate gate;
  TestResult result;
};

struct FinishedTest {
  std::size_t selection_index = 0;
  TestResult result;
};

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
        sink_(sink),
        queue_(selection.tests.size()) {}

  RunSummary execute_all();

 private:
  struct Running {
    Thread thread;
    std::shared_ptr<TestSlot> slot;
    Clock::time_point started;
    std::vector<std::chrono::milliseconds> notices;  // how long after the start, ascending
    std::size_t announced = 0;                       // how many of them have been made

    std::optional<Clock::time_point> next_notice() const {
      if (announced == notices.size()) return std::nullopt;
      return started + notices[announced];
    }
  };

  // A test's thread, started for it before its turn or at it.
  struct Prepared {
    std::size_t selection_index = 0;
    std::expected<Thread, std::error_code> thread;
    std::shared_ptr<TestSlot> slot;
  };

  const TestEntry& entry_of(std::size_t selection_index) const {
    return entries_[selection_.tests[selection_index].registry_index];
  }
  Prepared prepare(std::size_t selection_index, bool run_at_once);
  void prepare_ahead();
  void end_prepared();
  std::vector<std::chrono::milliseconds> notices_of(const TestEntry& entry) const;
  void start_next();
  std::size_t wait_for_one();
  // The next item of the queue, or nothing once a slow test's notice has been told.
  std::optional<QueueItem> next_item();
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
  std::optional<Prepared> ahead_;  // the thread started ahead, of a test from next_ on
  std::size_t prepare_from_ = 0;   // the first test not yet considered for preparing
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

Scheduler::Prepared Scheduler::prepare(std::size_t selection_index, bool run_at_once) {
  const TestEntry& entry = entry_of(selection_index);
  // The settings outlive every test's thread: the run joins them all before it returns.
  const ExecutionSettings& execution = settings_.execution;
  ResultQueue& queue = queue_;
  auto slot = std::make_shared<TestSlot>(run_at_once);
  // The test's end is recorded on this thread, so its start is always reported first, and only
  // for a test that did start.
  auto thread = starter_.start([&queue, &entry, selection_index, &execution, slot] {
    set_current_thread_name(entry.name);
    if (!slot->gate.wait()) return;
    // A notice goes through the queue, so that it is told on the harness's thread, and before
    // the test's end.
    const NoticeForward forward = [&queue, selection_index](const std::string& text) {
      queue.push(TestNotice{selection_index, text});
    };
    const NoticeForwardScope notices(forward);
    slot->result = execute_test(entry, execution);
    queue.push(selection_index);
  });
  return {selection_index, std::move(thread), std::move(slot)};
}

void Scheduler::prepare_ahead() {
  prepare_from_ = std::max(prepare_from_, next_);
  // Only while no test has ended: a test that has ended is recorded first, and its successor
  // started, where a thread started ahead would put both in line behind it.
  while (stopped_by_.empty() && !ahead_ && prepare_from_ < selection_.tests.size() &&
         queue_.empty()) {
    const std::size_t selection_index = prepare_from_++;
    if (selection_.tests[selection_index].run) ahead_ = prepare(selection_index, false);
  }
}

void Scheduler::end_prepared() {
  if (ahead_ && ahead_->thread) {
    ahead_->slot->gate.open(false);
    ahead_->thread->join();
  }
  ahead_.reset();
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

  const bool was_prepared = ahead_ && ahead_->selection_index == selection_index;
  Prepared started = was_prepared ? std::move(*ahead_) : prepare(selection_index, true);
  if (was_prepared) ahead_.reset();
  if (!started.thread && started.thread.error() == std::errc::resource_unavailable_try_again &&
      (was_prepared || !ended_threads_.empty())) {
    // What the ended threads still hold may be what is missing, and a limit met before the
    // test's turn may be gone at it.
    join_ended();
    started = prepare(selection_index, true);
  }
  if (started.thread) {
    emit([&](Reporter& reporter) { reporter.test_started(selection_index, entry); });
    started.slot->gate.open(true);
    running_.emplace(selection_index, Running{std::move(*started.thread), std::move(started.slot),
                                              Clock::now(), notices_of(entry)});
  } else if (started.thread.error() == std::errc::resource_unavailable_try_again) {
    // A temporary limit on threads: the test runs here instead, and the next one tries again. Its
    // notices are told from here, where the reporters are.
    emit([&](Reporter& reporter) { reporter.test_started(selection_index, entry); });
    const NoticeForward forward = [&](const std::string& text) {
      emit([&](Reporter& reporter) { reporter.test_notice(entry, text); });
    };
    const NoticeForwardScope notices(forward);
    record({selection_index, execute_test(entry, settings_.execution)});
  } else {
    const std::string reason =
        "failed to spawn thread to run test: " + started.thread.error().message();
    write_error_line(sink_, reason);
    stopped_by_ = reason;
  }
}

std::size_t Scheduler::wait_for_one() {
  for (;;) {
    std::optional<QueueItem> item = next_item();
    if (!item) continue;  // a notice of a slow test came due
    if (const auto* finished = std::get_if<std::size_t>(&*item)) return *finished;
    const auto& told = std::get<TestNotice>(*item);
    const TestEntry& entry = entry_of(told.selection_index);
    emit([&](Reporter& reporter) { reporter.test_notice(entry, told.text); });
  }
}

std::optional<QueueItem> Scheduler::next_item() {
  std::optional<Clock::time_point> deadline;
  for (const auto& [selection_index, running] : running_) {
    const auto due = running.next_notice();
    if (due && (!deadline || *due < *deadline)) deadline = due;
  }
  if (!deadline) return queue_.pop();
  if (auto item = queue_.pop_until(*deadline)) return item;
  const auto now = Clock::now();
  for (auto& [selection_index, running] : running_) {
    for (auto due = running.next_notice(); due && *due <= now; due = running.next_notice()) {
      const std::chrono::milliseconds running_for = running.notices[running.announced++];
      const TestEntry& entry = entry_of(selection_index);
      emit([&](Reporter& reporter) { reporter.test_running_long(entry, running_for); });
    }
  }
  return std::nullopt;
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
    prepare_ahead();
    join_ended();
    // After a failed write or start no test starts, but those running are waited for, so that
    // no thread outlives the run.
    if (running_.empty()) break;
    const std::size_t selection_index = wait_for_one();
    const auto found = running_.find(selection_index);
    FinishedTest finished{selection_index, std::move(found->second.slot->result)};
    ended_threads_.push_back(std::move(found->second.thread));
    running_.erase(found);
    record(std::move(finished));
  }

  end_prepared();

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
