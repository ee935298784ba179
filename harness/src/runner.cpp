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
#include "reporter_group.hpp"
#include "result_queue.hpp"
#include "selection.hpp"
#include "source_path.hpp"
#include "text.hpp"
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
  const std::string too_slow = "test " + std::string(entry.name) + " took " +
                               seconds_text(result.duration) +
                               ", longer than the critical limit of " +
                               seconds_text(limit.critical) + " for " +
                               std::string(kind_name(entry.kind)) + " tests";
  result.failure_message += too_slow + "\n";
  result.failure_title = too_slow;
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
          ThreadStarter& starter, ReporterGroup& reporters, Sink& sink)
      : entries_(entries),
        selection_(selection),
        settings_(settings),
        starter_(starter),
        reporters_(reporters),
        sink_(sink) {}

  // Runs the selection to its end, or until a report cannot be written or a thread cannot be
  // started; the finish of the reports is the caller's.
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

  template <class Event>
  void emit(const Event& event) {
    reporters_.emit(event);
    // After a failed write or an interruption no test starts: the run stops, and says why in
    // the reports still standing.
    if (stopped_by_.empty()) {
      const std::vector<std::string> lines = reporters_.error_lines();
      if (!lines.empty()) stopped_by_ = lines.front().substr(lines.front().find(' ') + 1);
      if (reporters_.interrupted()) stopped_by_ = "interrupted";
    }
  }

  const std::vector<TestEntry>& entries_;
  const Selection& selection_;
  RunSettings settings_;
  ThreadStarter& starter_;
  ReporterGroup& reporters_;
  Sink& sink_;

  ResultQueue queue_;
  std::map<std::size_t, Running> running_;  // by position in the selection
  Counts counts_;
  std::size_t next_ = 0;
  std::size_t ended_ = 0;
  std::string stopped_by_;  // why no further test starts
};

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

  const RunSettings settings = settings_;
  ResultQueue& queue = queue_;
  // The test's end is recorded on this thread, so its start is always reported first, and only
  // for a test that did start.
  auto thread = starter_.start([&queue, &entry, id, settings] {
    set_current_thread_name(entry.name);
    queue.push({id, execute(entry, settings)});
  });
  if (thread) {
    emit([&](Reporter& reporter) { reporter.test_started(id, entry); });
    running_.emplace(id, Running{std::move(*thread), Clock::now()});
  } else if (thread.error() == std::errc::resource_unavailable_try_again) {
    // A temporary limit on threads: the test runs here instead, and the next one tries again.
    emit([&](Reporter& reporter) { reporter.test_started(id, entry); });
    record({id, execute(entry, settings)});
  } else {
    const std::string reason = "failed to spawn thread to run test: " + thread.error().message();
    write_error_line(sink_, reason);
    stopped_by_ = reason;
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
  const TestEntry& entry = entry_of(finished.id);
  emit([&](Reporter& reporter) { reporter.test_ended(finished.id, entry, finished.result); });
}

RunSummary TestRun::execute_all() {
  const auto started = Clock::now();
  counts_.filtered_out = selection_.filtered_out;
  RunStart start{selection_.tests.size(), selection_.filtered_out, settings_.workers,
                 std::chrono::system_clock::now(), {}};
  for (std::size_t id = 0; id < selection_.tests.size(); ++id) start.selected.push_back(&entry_of(id));
  emit([&](Reporter& reporter) { reporter.run_started(start); });

  while (true) {
    while (stopped_by_.empty() && next_ < selection_.tests.size() &&
           running_.size() < settings_.workers) {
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

  RunSummary summary;
  summary.counts = counts_;
  summary.elapsed = Clock::now() - started;
  summary.complete = ended_ == selection_.tests.size();
  if (!summary.complete) summary.stopped_by = stopped_by_;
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
  const bool junit_by_option = parsed->junit.has_value();
  const auto completed = with_environment(std::move(*parsed), environment);
  if (!completed) {
    write_error_line(sink, completed.error());
    return exit_status(refused, false);
  }
  const Options& options = *completed;

  const std::vector<TestEntry> entries = copy_rows(registry);
  const Selection selection = select_tests(entries, options);

  if (options.list) {
    const std::string text =
        options.json ? json_listing(entries, selection) : listing(entries, selection);
    return write_whole(sink, text, "listing tests");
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
  // shards, the other stays behind if the process ends before the run does. An empty setting
  // names no file.
  const auto file_setting = [](const std::optional<std::string>& setting) {
    return setting && !setting->empty() ? setting : std::nullopt;
  };
  const auto file_error = [](std::string_view doing, const std::string& path,
                             std::string_view setting, const Error& error) {
    return "error: cannot " + std::string(doing) + " " + quote_text(path, '\'') + ", named by " +
           std::string(setting) + ": " + error.description;
  };
  const std::optional<std::string> status_file = file_setting(environment.test_shard_status_file);
  const std::optional<std::string> premature_exit_file =
      file_setting(environment.test_premature_exit_file);

  // Two outputs that name one file would overwrite or remove each other: the report would be
  // removed as the premature-exit file, or emptied as the status file.
  std::vector<std::pair<std::string_view, std::string>> outputs;
  if (options.junit) outputs.emplace_back(junit_by_option ? "--junit" : "XML_OUTPUT_FILE", *options.junit);
  if (premature_exit_file) outputs.emplace_back("TEST_PREMATURE_EXIT_FILE", *premature_exit_file);
  if (status_file) outputs.emplace_back("TEST_SHARD_STATUS_FILE", *status_file);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      // A path that cannot be looked at fails later, where it is written, with its own message.
      if (same_file(outputs[i].second, outputs[j].second).value_or(false)) {
        write_error_line(sink, "error: " + std::string(outputs[i].first) + " " +
                                   quote_text(outputs[i].second, '\'') + " and " +
                                   std::string(outputs[j].first) + " " +
                                   quote_text(outputs[j].second, '\'') + " name the same file");
        return exit_status(refused, false);
      }
    }
  }
  if (status_file) {
    if (auto created = create_empty_file(*status_file); !created) {
      write_error_line(sink,
                       file_error("create", *status_file, "TEST_SHARD_STATUS_FILE", created.error()));
      return exit_status(refused, false);
    }
  }
  if (premature_exit_file) {
    if (auto created = create_empty_file(*premature_exit_file); !created) {
      write_error_line(sink, file_error("create", *premature_exit_file, "TEST_PREMATURE_EXIT_FILE",
                                        created.error()));
      return exit_status(refused, false);
    }
  }

  // Under --json standard output carries the stream alone: what tests print without capture goes
  // to standard error.
  ErrorStreamSink to_error_stream(sink);
  const OutputSinkScope output_scope(options.json ? static_cast<Sink&>(to_error_stream) : sink);
  std::optional<ConsoleReporter> console;
  std::optional<JsonReporter> json;
  std::optional<JunitReporter> junit;
  std::vector<Reporter*> reporters;
  if (options.json) {
    reporters.push_back(&json.emplace(sink, JsonStyle{options.show_output, capture}));
  } else {
    reporters.push_back(&console.emplace(
        sink, ConsoleStyle{color, options.quiet, options.show_output, capture, options.durations}));
  }
  if (options.junit) {
    reporters.push_back(&junit.emplace(*options.junit, suite_name_of(options.program)));
  }
  ReporterGroup group(reporters, sink);
  TestRun run(entries, selection,
              {*workers, capture, hooks.running_long_after, options.fail_slow, *limits},
              hooks.starter, group, sink);
  RunSummary summary = run.execute_all();

  // What else can make the run fail is known before its last words, so that they can say so.
  std::vector<std::string> error_lines;
  // A report that failed says so itself; the output's error would only repeat the cause.
  const bool report_failed = !group.error_lines().empty();
  if (const auto error = output_scope.first_error(); error && !report_failed) {
    error_lines.push_back("error: io error when writing the output of a test: " +
                          error->description);
  }
  // The file says that the run did not get to its end, so it stays when the run stopped early.
  if (premature_exit_file && summary.complete) {
    if (auto removed = remove_file(*premature_exit_file); !removed) {
      error_lines.push_back(file_error("remove", *premature_exit_file, "TEST_PREMATURE_EXIT_FILE",
                                       removed.error()));
    }
  }
  summary.report_failed = report_failed || !error_lines.empty();
  group.finish(summary);

  // The reports' own errors first: a report that failed during the run stopped it.
  std::vector<std::string> lines = group.error_lines();
  lines.insert(lines.end(), error_lines.begin(), error_lines.end());
  for (std::string& line : lines) write_error_line(sink, std::move(line));
  return exit_status(summary, summary.report_failed);
}

}  // namespace harness::internal
