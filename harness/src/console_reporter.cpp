// The console report as the run writes it.
#include "console_reporter.hpp"

#include "report.hpp"

namespace harness::internal {
namespace {

std::vector<NamedOutput> views(const auto& kept) {
  std::vector<NamedOutput> outputs;
  outputs.reserve(kept.size());
  for (const auto& item : kept) outputs.push_back({item.name, item.output});
  return outputs;
}

}  // namespace

// Empty text never reaches the sink, so callers may pass a section or a set of notes that came out
// empty without testing it first.
void ConsoleReporter::write(Stream stream, std::string_view text) {
  if (error_ || text.empty()) return;
  if (auto written = sink_.write(stream, text); !written) error_ = std::move(written.error());
}

void ConsoleReporter::run_started(const RunStart& start) {
  write(Stream::out, running_line(start.tests));
}

void ConsoleReporter::test_started(std::size_t /*position*/, const TestEntry& /*entry*/) {}

void ConsoleReporter::test_ended(std::size_t /*position*/, const TestEntry& entry,
                                 const TestResult& result) {
  // What the test said about its end, after what it printed: the failure message, then the notes.
  std::string said = result.failure_message + notes_text(result.notes);
  // Uncaptured, the message is written now and then cleared, so the failures section at the end
  // does not show it a second time.
  if (!style_.capture) {
    write(Stream::err, said);
    said.clear();
  }
  std::string shown = result.output + said;
  switch (result.verdict) {
    case Verdict::passed:
      // The kept name is a view, so the characters behind the entry's name must stay alive until
      // run_finished has written the sections.
      if (style_.show_output && !shown.empty()) passed_output_.push_back({entry.name, std::move(shown)});
      break;
    case Verdict::failed:
      // The name is recorded even when the test left no text, so a silent failure is missing from
      // the failures section but still listed among the failed names.
      failed_names_.push_back(entry.name);
      if (!shown.empty()) failed_output_.push_back({entry.name, std::move(shown)});
      break;
    case Verdict::ignored:
      break;
  }

  if (!style_.quiet) {
    // An ignored test did not run, so it has no time to show.
    const bool timed = style_.durations && result.verdict != Verdict::ignored;
    write(Stream::out,
          result_line(entry, result.verdict, result.label, style_.color,
                      timed ? duration_mark(result.duration, result.pace, style_.color) : ""));
    return;
  }
  write(Stream::out, quiet_mark(result.verdict, style_.color));
  // The mark that fills the row also ends it and sets the count back to 0, so the next mark starts
  // a new row.
  if (++quiet_column_ == quiet_marks_per_line) end_quiet_line();
}

void ConsoleReporter::test_running_long(const TestEntry& entry,
                                        std::chrono::milliseconds running_for) {
  // Under --quiet a row of marks may be open, and the notice would otherwise be joined to its end.
  end_quiet_line();
  write(Stream::out, running_long_notice(entry.name, running_for));
}

void ConsoleReporter::end_quiet_line() {
  // Outside quiet mode, or just after a full row, the count is 0 and no stray blank line is
  // written.
  if (quiet_column_ == 0) return;
  quiet_column_ = 0;
  write(Stream::out, "\n");
}

void ConsoleReporter::run_finished(const RunSummary& summary) {
  // A run that stopped early has said why on standard error; a closing line would read as if it
  // had got to its end.
  if (!summary.complete) return;
  // The last row of marks is usually only partly filled and must be closed before the sections
  // begin.
  end_quiet_line();
  write(Stream::out, output_section("output of passed tests", views(passed_output_)));
  write(Stream::out, output_section("failures", views(failed_output_)));
  write(Stream::out, failed_names_section(failed_names_));
  write(Stream::out, closing_line(summary.counts, summary.passed(), summary.elapsed, style_.color));
}

std::optional<std::string> ConsoleReporter::error_line() const {
  if (!error_) return std::nullopt;
  return "error: io error when writing the report: " + error_->description;
}

}  // namespace harness::internal
