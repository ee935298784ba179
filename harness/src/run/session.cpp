// The session: the command line and the settings become what to run and which reporters hear of
// it; the scheduler runs it; the session ends the reports and gives the exit status.
#include "run/session.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "execution/capture.hpp"
#include "execution/result.hpp"
#include "harness/options.hpp"
#include "options/option_table.hpp"
#include "options/selection.hpp"
#include "options/usage.hpp"
#include "report/console_reporter.hpp"
#include "report/json_reporter.hpp"
#include "report/junit_reporter.hpp"
#include "report/reporter_group.hpp"
#include "run/protocol_files.hpp"
#include "run/registry_check.hpp"
#include "run/scheduler.hpp"

namespace harness::internal {
namespace {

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

std::vector<const TestEntry*> selected_rows(std::span<const TestEntry> entries,
                                            const Selection& selection) {
  std::vector<const TestEntry*> rows;
  rows.reserve(selection.tests.size());
  for (const SelectedTest& test : selection.tests) rows.push_back(&entries[test.registry_index]);
  return rows;
}

// The status of a session that refused its command line or settings.
int refused(Sink& sink, const std::string& error_line) {
  write_error_line(sink, error_line);
  return exit_status(RunSummary{}, false);
}

// The status after a whole text (the usage text, a listing) was written, or failed to be.
int written_whole(Sink& sink, const std::optional<base::Error>& error) {
  RunSummary done;
  done.complete = true;
  if (error) write_error(sink, *error);
  return exit_status(done, error.has_value());
}

int write_usage(Sink& sink, const Options& options, const Environment& environment,
                std::string_view epilogue) {
  const auto written =
      sink.write(Stream::out, usage_text(options.program, environment.processors, epilogue));
  if (!written) {
    return written_whole(sink, base::Error{"io error when writing the usage text",
                                           written.error().description, written.error().code});
  }
  return written_whole(sink, std::nullopt);
}

// Sends what would go to standard output to standard error.
class ErrorStreamSink final : public Sink {
 public:
  explicit ErrorStreamSink(Sink& sink) : sink_(sink) {}
  std::expected<void, base::Error> write(Stream /*stream*/, std::string_view bytes) override {
    return sink_.write(Stream::err, bytes);
  }
  bool enable_color() override { return false; }

 private:
  Sink& sink_;
};

// The streaming reporter the options ask for, and the JUnit reporter when a path is given.
class Reporters {
 public:
  Reporters(Sink& sink, const Options& options, const ConsoleStyle& console_style,
            std::span<const RunProperty> properties, const base::PreparedPlace& report_place = {}) {
    if (options.json) {
      all_.push_back(&json_.emplace(
          sink, JsonStyle{options.show_output, console_style.capture}, properties));
    } else {
      all_.push_back(&console_.emplace(sink, console_style));
    }
    if (options.junit) {
      all_.push_back(&junit_.emplace(*options.junit, suite_name_of(options.program), properties,
                                     report_place));
    }
  }
  Reporters(const Reporters&) = delete;
  Reporters& operator=(const Reporters&) = delete;

  const Reporter& streaming() const { return *all_.front(); }
  std::span<Reporter* const> all() const { return all_; }

 private:
  std::optional<ConsoleReporter> console_;
  std::optional<JsonReporter> json_;
  std::optional<JunitReporter> junit_;
  std::vector<Reporter*> all_;
};

}  // namespace

int run_main(std::span<const std::string> args, Registry registry, const Environment& environment,
             const RunHooks& hooks, const ProgramInfo& program) {
  Sink& sink = hooks.sink;
  for (const std::string& line : program.warnings) write_error_line(sink, line);
  auto parsed = parse_command_line(args);
  if (!parsed) return refused(sink, parsed.error().message);
  if (parsed->help) return write_usage(sink, *parsed, environment, program.help_epilogue);
  if (program.refusal) return refused(sink, *program.refusal);
  const bool junit_by_option = parsed->junit.has_value();
  const auto completed = with_environment(std::move(*parsed), environment);
  if (!completed) return refused(sink, completed.error());
  const Options& options = *completed;
  if (auto error = registry_error(registry)) return refused(sink, *error);

  const std::vector<TestEntry> entries = copy_rows(registry);
  const Selection selection = select_tests(entries, options);

  if (options.list) {
    const Reporters listers(sink, options, ConsoleStyle{}, program.properties);
    const std::vector<const TestEntry*> rows = selected_rows(entries, selection);
    for (Reporter* reporter : listers.all()) reporter->tests_listed(rows);
    return written_whole(sink, listers.streaming().error());
  }

  const auto workers = resolve_worker_count(options, environment);
  if (!workers) return refused(sink, workers.error());
  bool color = color_wanted(options.color, environment);
  // A console that cannot take escape sequences gets none, unless they were asked for outright.
  if (color && !sink.enable_color() && options.color != ColorChoice::always) color = false;
  const bool capture = capture_enabled(options, environment);
  const auto limits = resolve_time_limits(environment);
  if (!limits) return refused(sink, limits.error());
  std::vector<TestKind> kinds_to_run;
  for (const SelectedTest& test : selection.tests) {
    if (test.run) kinds_to_run.push_back(entries[test.registry_index].kind);
  }
  if (auto error = end_slow_error(options, *limits, kinds_to_run)) return refused(sink, *error);

  std::optional<NamedPath> junit;
  if (options.junit) {
    const PathOrigin origin =
        junit_by_option ? PathOrigin{OptionId::junit} : PathOrigin{Setting::xml_output_file};
    junit = NamedPath{origin, *options.junit};
  }
  if (junit && options.json) {
    if (auto error = standard_output_report_error(*junit)) return refused(sink, *error);
  }
  auto protocol_files = ProtocolFiles::create(junit, environment);
  if (!protocol_files) return refused(sink, protocol_files.error());

  // Under --json standard output carries the stream alone: what tests print without capture goes
  // to standard error.
  ErrorStreamSink to_error_stream(sink);
  const OutputSinkScope output_scope(options.json ? static_cast<Sink&>(to_error_stream) : sink);
  const Reporters reporters(
      sink, options,
      ConsoleStyle{color, options.quiet, options.show_output, capture, options.durations},
      program.properties, protocol_files->report_place());
  ReporterGroup group(reporters.all(), sink);
  const SchedulerSettings settings{*workers, hooks.running_long_after,
                                   environment.test_time_limits.has_value(),
                                   ExecutionSettings{capture, options.fail_slow,
                                                     options.end_slow, *limits}};
  RunSummary summary = run_tests(entries, selection, settings, hooks.starter, group, sink);

  // What else can make the run fail is known before its last words, so that they can say so.
  std::vector<std::string> error_lines;
  // A report that failed says so itself; the output's error would only repeat the cause.
  const bool report_failed = !group.errors().empty();
  if (const auto error = output_scope.first_error(); error && !report_failed) {
    error_lines.push_back("error: io error when writing the output of a test: " +
                          error->description);
  }
  summary.report_failed = report_failed || !error_lines.empty();
  // The premature-exit file goes last, after every report, so that a run that dies while it
  // writes them leaves it; a run whose report failed did not get to its end either. Whether it
  // would stay is known before the last words, so that they can say so.
  bool marker_goes = false;
  group.finish(summary, [&](RunSummary& ended) {
    if (!ended.complete || ended.report_failed) return;
    if (auto error = protocol_files->check_finish()) {
      error_lines.push_back(std::move(*error));
      ended.report_failed = true;
      return;
    }
    marker_goes = true;
  });
  std::optional<std::string> removal_error;
  if (marker_goes && !summary.report_failed) removal_error = protocol_files->finish();

  // The reports' own errors first: a report that failed during the run stopped it.
  for (const base::Error& error : group.errors()) write_error(sink, error);
  for (std::string& line : error_lines) write_error_line(sink, std::move(line));
  // Only a marker changed between the check and the removal fails here, after the last words.
  if (removal_error) {
    write_error_line(sink, *removal_error);
    summary.report_failed = true;
  }
  return exit_status(summary, summary.report_failed);
}

}  // namespace harness::internal
