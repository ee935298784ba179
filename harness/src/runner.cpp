// The run: parse the command line, then print the usage text, print a listing, or start the
// selected tests, each on a new thread, at most worker-count at once, and report them as they
// end. Only the calling thread writes the report.
#include "runner.hpp"

#include <map>
#include <optional>
#include <vector>

#include "capture.hpp"
#include "harness/options.hpp"
#include "harness/output.hpp"
#include "outcome.hpp"
#include "report.hpp"
#include "report_writer.hpp"
#include "result_queue.hpp"
#include "selection.hpp"
#include "thread_name.hpp"
#include "usage.hpp"

namespace harness::internal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int failure_status = 101;

// Runs one test on the calling thread, with its output captured when capture is on. The failure
// message goes through the output facility like anything else the test prints.
FinishedTest execute(const TestEntry& entry, std::size_t id, bool capture) {
  FinishedTest finished;
  finished.id = id;
  {
    std::optional<CaptureScope> scope;
    if (capture) scope.emplace(finished.captured);
    finished.judgement = judge(entry, invoke_body(entry.body));
    if (!finished.judgement.message.empty()) print_err(finished.judgement.message);
  }
  return finished;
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

struct RunSettings {
  std::size_t workers = 1;
  bool capture = true;
  std::chrono::milliseconds running_long_after{};
};

class TestRun {
 public:
  TestRun(const std::vector<TestEntry>& entries, const Selection& selection, RunSettings settings,
          ThreadStarter& starter, ReportWriter& report, Sink& sink)
      : entries_(entries),
        selection_(selection),
        settings_(settings),
        starter_(starter),
        report_(report),
        sink_(sink) {}

  int execute_all();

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

  const std::vector<TestEntry>& entries_;
  const Selection& selection_;
  RunSettings settings_;
  ThreadStarter& starter_;
  ReportWriter& report_;
  Sink& sink_;

  ResultQueue queue_;
  std::map<std::size_t, Running> running_;  // by position in the selection
  std::size_t next_ = 0;
  bool stop_ = false;
  bool spawn_failed_ = false;
};

void TestRun::start_next() {
  const std::size_t id = next_++;
  const SelectedTest& test = selection_.tests[id];
  const TestEntry& entry = entries_[test.index];
  if (!test.run) {
    record({id, {Verdict::ignored, std::string(entry.ignore_message.value_or("")), {}}, {}});
    return;
  }

  const bool capture = settings_.capture;
  ResultQueue& queue = queue_;
  auto thread = starter_.start([&queue, &entry, id, capture] {
    set_current_thread_name(entry.name);
    queue.push(execute(entry, id, capture));
  });
  if (thread) {
    running_.emplace(id, Running{std::move(*thread), Clock::now()});
  } else if (thread.error() == std::errc::resource_unavailable_try_again) {
    // A temporary limit on threads: the test runs here instead, and the next one tries again.
    record(execute(entry, id, capture));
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
        report_.notice(running_long_notice(entry_of(id).name, settings_.running_long_after));
      }
    }
  }
  return queue_.pop();
}

void TestRun::record(FinishedTest finished) {
  report_.test_ended(entry_of(finished.id), finished.judgement, std::move(finished.captured));
  if (report_.error()) stop_ = true;
}

int TestRun::execute_all() {
  const auto started = Clock::now();
  report_.write(running_line(selection_.tests.size()));
  if (report_.error()) stop_ = true;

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

  if (spawn_failed_) return failure_status;
  if (!report_.error()) {
    report_.finish(Clock::now() - started, selection_.filtered_out);
  }
  if (const auto& error = report_.error()) {
    write_error_line(sink_, "error: io error when writing the report: " + error->description);
    return failure_status;
  }
  return report_.counts().failed > 0 ? failure_status : 0;
}

}  // namespace

int run_main(std::span<const std::string> args, Registry registry, const Environment& environment,
             const RunHooks& hooks) {
  Sink& sink = hooks.sink;
  auto parsed = parse_command_line(args);
  if (!parsed) {
    write_error_line(sink, parsed.error().message);
    return failure_status;
  }
  const Options& options = *parsed;

  if (options.help) {
    if (auto written = sink.write(Stream::out, usage_text(options.program, environment.processors));
        !written) {
      write_error_line(
          sink, "error: io error when writing the usage text: " + written.error().description);
      return failure_status;
    }
    return 0;
  }

  const std::vector<TestEntry> entries = copy_rows(registry);
  const Selection selection = select_tests(entries, options);

  if (options.list) {
    if (auto written = sink.write(Stream::out, listing(entries, selection)); !written) {
      write_error_line(sink, "error: io error when listing tests: " + written.error().description);
      return failure_status;
    }
    return 0;
  }

  const auto workers = resolve_worker_count(options, environment);
  if (!workers) {
    write_error_line(sink, workers.error());
    return failure_status;
  }
  bool color = color_wanted(options.color, environment);
  // A console that cannot take escape sequences gets none, unless they were asked for outright.
  if (color && !sink.enable_color() && options.color != ColorChoice::always) color = false;

  const OutputSinkScope output_scope(sink);
  ReportWriter report(sink, {color, options.quiet, options.show_output});
  TestRun run(entries, selection,
              {*workers, capture_enabled(options, environment), hooks.running_long_after},
              hooks.starter, report, sink);
  const int status = run.execute_all();
  if (!report.error()) {
    if (const auto error = output_scope.first_error()) {
      write_error_line(sink,
                       "error: io error when writing the output of a test: " + error->description);
      return failure_status;
    }
  }
  return status;
}

}  // namespace harness::internal
