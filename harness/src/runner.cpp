// The run: parse the command line, then print the usage text, print a listing, or start the
// selected tests, each on a new thread, at most worker-count at once, and pass what happens to
// the reporters as it happens. Only the calling thread talks to the reporters.
#include "runner.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "capture.hpp"
#include "console_reporter.hpp"
#include "exit_status.hpp"
#include "file.hpp"
#include "harness/options.hpp"
#include "json_reporter.hpp"
#include "junit_reporter.hpp"
#include "notes_scope.hpp"
#include "outcome.hpp"
#include "report.hpp"
#include "reporter.hpp"
#include "result_queue.hpp"
#include "selection.hpp"
#include "source_path.hpp"
#include "thread_name.hpp"
#include "time_limits.hpp"
#include "usage.hpp"

namespace harness::internal {
namespace {

using Clock = std::chrono::steady_clock;

struct RunSettings {
  std::size_t workers = 1;
  bool capture = true;
  std::chrono::milliseconds running_long_after{};
  bool fail_slow = false;
  TimeLimits limits{};
};

// Seconds with six decimals, so that also a limit of a few milliseconds is told apart from the
// time taken, e.g. "1.250000s".
std::string seconds_text(std::chrono::nanoseconds duration) {
  return format_seconds(std::chrono::duration<double>(duration).count(), 6) + "s";
}

// Under --fail-slow a test that passed but took longer than its kind's critical limit fails.
void fail_if_too_slow(const TestEntry& entry, const TimeLimit& limit, TestResult& result) {
  if (result.verdict != Verdict::passed || result.pace != Pace::very_slow) return;
  result.verdict = Verdict::failed;
  result.label.clear();
  result.failure_message += "test " + std::string(entry.name) + " took " +
                            seconds_text(result.duration) + ", longer than the critical limit of " +
                            seconds_text(limit.critical) + " for " +
                            std::string(kind_name(entry.kind)) + " tests\n";
}

// Runs one test on the calling thread, with its output captured when capture is on, and times it.
TestResult execute(const TestEntry& entry, const RunSettings& settings) {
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
  result.label = std::move(judgement.note);
  result.failure_message = std::move(judgement.message);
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

void write_error_line(Sink& sink, std::string line) {
  line += '\n';
  // Standard error is the last place to say anything; when it fails too, the status remains.
  (void)sink.write(Stream::err, line);
}

// The registry as rows of the harness's own. A null reference in the registry becomes a row
// without a body, which fails, instead of a crash.
std::vector<TestEntry> copy_rows(Registry registry) {
  std::vector<TestEntry> entries;
  entries.reserve(registry.size());
  for (const TestEntry* row : registry) {
    entries.push_back(row != nullptr ? *row : TestEntry{.name = "(null registry row)"});
  }
  return entries;
}

class TestRun {
 public:
  TestRun(const std::vector<TestEntry>& entries, const Selection& selection, RunSettings settings,
          ThreadStarter& starter, std::span<Reporter* const> reporters, Sink& sink)
      : entries_(entries),
        selection_(selection),
        settings_(settings),
        starter_(starter),
        reporters_(reporters),
        sink_(sink) {}

  RunSummary execute_all();

 private:
  struct Running {
    std::thread thread;
    Clock::time_point started;
    bool announced = false;
  };

  const TestEntry& entry_of(std::size_t id) const { return entries_[selection_.tests[id].index]; }
  void start_next();
  FinishedTest wait_for_one();
  void record(FinishedTest finished);
  void notice_write_errors();

  template <class Event>
  void emit(const Event& event) {
    for (Reporter* reporter : reporters_) {
      if (!reporter->error_line()) event(*reporter);
    }
    notice_write_errors();
  }

  const std::vector<TestEntry>& entries_;
  const Selection& selection_;
  RunSettings settings_;
  ThreadStarter& starter_;
  std::span<Reporter* const> reporters_;
  Sink& sink_;

  ResultQueue queue_;
  std::map<std::size_t, Running> running_;  // by position in the selection
  Counts counts_;
  std::size_t next_ = 0;
  bool stop_ = false;
  bool spawn_failed_ = false;
};

void TestRun::notice_write_errors() {
  for (const Reporter* reporter : reporters_) {
    if (reporter->error_line()) stop_ = true;
  }
}

void TestRun::start_next() {
  const std::size_t id = next_++;
  const SelectedTest& test = selection_.tests[id];
  const TestEntry& entry = entries_[test.index];
  if (!test.run) {
    TestResult ignored;
    ignored.verdict = Verdict::ignored;
    ignored.label = std::string(entry.ignore_message.value_or(""));
    record({id, std::move(ignored)});
    return;
  }

  emit([&](Reporter& reporter) { reporter.test_started(entry); });
  const RunSettings settings = settings_;
  ResultQueue& queue = queue_;
  auto thread = starter_.start([&queue, &entry, id, settings] {
    set_current_thread_name(entry.name);
    queue.push({id, execute(entry, settings)});
  });
  if (thread) {
    running_.emplace(id, Running{std::move(*thread), Clock::now()});
  } else if (thread.error() == std::errc::resource_unavailable_try_again) {
    // A temporary limit on threads: the test runs here instead, and the next one tries again.
    record({id, execute(entry, settings)});
  } else {
    write_error_line(sink_, "failed to spawn thread to run test: " + thread.error().message());
    spawn_failed_ = true;
    stop_ = true;
  }
}

FinishedTest TestRun::wait_for_one() {
  const bool may_overlap = settings_.workers > 1;
  while (may_overlap) {
    std::optional<Clock::time_point> deadline;
    for (const auto& [id, running] : running_) {
      const auto due = running.started + settings_.running_long_after;
      if (!running.announced && (!deadline || due < *deadline)) deadline = due;
    }
    if (!deadline) break;
    if (auto finished = queue_.pop_until(*deadline)) return std::move(*finished);
    const auto now = Clock::now();
    for (auto& [id, running] : running_) {
      if (!running.announced && running.started + settings_.running_long_after <= now) {
        running.announced = true;
        const TestEntry& entry = entry_of(id);
        emit([&](Reporter& reporter) {
          reporter.test_running_long(entry, settings_.running_long_after);
        });
      }
    }
  }
  return queue_.pop();
}

void TestRun::record(FinishedTest finished) {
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
  const TestEntry& entry = entry_of(finished.id);
  emit([&](Reporter& reporter) { reporter.test_ended(finished.id, entry, finished.result); });
}

RunSummary TestRun::execute_all() {
  const auto started = Clock::now();
  counts_.filtered_out = selection_.filtered_out;
  const RunStart start{selection_.tests.size(), selection_.filtered_out, settings_.workers,
                       std::chrono::system_clock::now()};
  emit([&](Reporter& reporter) { reporter.run_started(start); });

  while (true) {
    while (!stop_ && next_ < selection_.tests.size() && running_.size() < settings_.workers) {
      start_next();
    }
    // After a failed write or start no test starts, but those running are waited for, so that
    // no thread outlives the run.
    if (running_.empty()) break;
    FinishedTest finished = wait_for_one();
    const auto found = running_.find(finished.id);
    found->second.thread.join();
    running_.erase(found);
    record(std::move(finished));
  }

  RunSummary summary{counts_, Clock::now() - started, !spawn_failed_};
  if (summary.complete) emit([&](Reporter& reporter) { reporter.run_finished(summary); });
  return summary;
}

// Sends what would go to standard output to standard error.
class ErrorStreamSink final : public Sink {
 public:
  explicit ErrorStreamSink(Sink& sink) : sink_(sink) {}
  std::expected<void, Error> write(Stream /*stream*/, std::string_view bytes) override {
    return sink_.write(Stream::err, bytes);
  }
  bool enable_color() override { return false; }

 private:
  Sink& sink_;
};

// Writes one whole text (the usage text, a listing) and gives the status.
int write_whole(Sink& sink, const std::string& text, std::string_view failure) {
  RunSummary done;
  done.complete = true;
  if (auto written = sink.write(Stream::out, text); !written) {
    write_error_line(sink, "error: io error when " + std::string(failure) + ": " +
                               written.error().description);
    return exit_status(done, true);
  }
  return exit_status(done, false);
}

}  // namespace

int run_main(std::span<const std::string> args, Registry registry, const Environment& environment,
             const RunHooks& hooks) {
  Sink& sink = hooks.sink;
  const RunSummary refused{};
  auto parsed = parse_command_line(args);
  if (!parsed) {
    write_error_line(sink, parsed.error().message);
    return exit_status(refused, false);
  }
  if (parsed->help) {
    return write_whole(sink, usage_text(parsed->program, environment.processors),
                       "writing the usage text");
  }
  const auto completed = with_environment(std::move(*parsed), environment);
  if (!completed) {
    write_error_line(sink, completed.error());
    return exit_status(refused, false);
  }
  const Options& options = *completed;

  const std::vector<TestEntry> entries = copy_rows(registry);
  const Selection selection = select_tests(entries, options);

  if (options.list) {
    return write_whole(sink, options.json ? json_listing(entries, selection) : listing(entries, selection),
                       "listing tests");
  }

  const auto workers = resolve_worker_count(options, environment);
  if (!workers) {
    write_error_line(sink, workers.error());
    return exit_status(refused, false);
  }
  bool color = color_wanted(options.color, environment);
  // A console that cannot take escape sequences gets none, unless they were asked for outright.
  if (color && !sink.enable_color() && options.color != ColorChoice::always) color = false;
  const bool capture = capture_enabled(options, environment);
  const auto limits = resolve_time_limits(environment);
  if (!limits) {
    write_error_line(sink, limits.error());
    return exit_status(refused, false);
  }

  // A build system learns from these files that the harness knows its protocol: one says that it
  // shards, the other stays behind if the process ends before the run does.
  if (environment.test_shard_status_file) {
    if (auto created = create_empty_file(*environment.test_shard_status_file); !created) {
      write_error_line(sink, "error: cannot create '" + *environment.test_shard_status_file +
                                 "', named by TEST_SHARD_STATUS_FILE: " +
                                 created.error().description);
      return exit_status(refused, false);
    }
  }
  const std::optional<std::string>& premature_exit_file = environment.test_premature_exit_file;
  if (premature_exit_file) {
    if (auto created = create_empty_file(*premature_exit_file); !created) {
      write_error_line(sink, "error: cannot create '" + *premature_exit_file +
                                 "', named by TEST_PREMATURE_EXIT_FILE: " +
                                 created.error().description);
      return exit_status(refused, false);
    }
  }

  // Under --json standard output carries the stream alone: what tests print without capture goes
  // to standard error.
  ErrorStreamSink to_error_stream(sink);
  const OutputSinkScope output_scope(options.json ? static_cast<Sink&>(to_error_stream) : sink);
  std::optional<ConsoleReporter> console;
  std::optional<JsonReporter> json;
  std::vector<Reporter*> reporters;
  if (options.json) {
    reporters.push_back(&json.emplace(sink, JsonStyle{options.show_output, capture}));
  } else {
    reporters.push_back(&console.emplace(
        sink, ConsoleStyle{color, options.quiet, options.show_output, capture, options.durations}));
  }
  std::optional<JunitReporter> junit;
  if (options.junit) {
    junit.emplace(*options.junit, suite_name_of(options.program));
    reporters.push_back(&*junit);
  }
  TestRun run(entries, selection,
              {*workers, capture, hooks.running_long_after, options.fail_slow, *limits},
              hooks.starter, reporters, sink);
  const RunSummary summary = run.execute_all();

  bool write_failed = false;
  for (const Reporter* reporter : reporters) {
    if (auto line = reporter->error_line()) {
      // A run stopped by a thread that could not start has said why already.
      if (summary.complete) write_error_line(sink, std::move(*line));
      write_failed = true;
    }
  }
  if (!write_failed) {
    if (const auto error = output_scope.first_error()) {
      write_error_line(sink,
                       "error: io error when writing the output of a test: " + error->description);
      write_failed = true;
    }
  }
  if (premature_exit_file) {
    if (auto removed = remove_file(*premature_exit_file); !removed) {
      write_error_line(sink, "error: cannot remove '" + *premature_exit_file +
                                 "', named by TEST_PREMATURE_EXIT_FILE: " +
                                 removed.error().description);
      write_failed = true;
    }
  }
  return exit_status(summary, write_failed);
}

}  // namespace harness::internal
