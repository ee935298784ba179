// The console report: its events and its layout.
#include "report/console_reporter.hpp"

#include <algorithm>

#include "text/number.hpp"

namespace harness::internal {
namespace {

// Turns the events of a test run into console text. As each test ends, its line or quiet mark is
// written at once, while output and failed names are kept until run_finished writes them as
// sections before the closing line. In quiet mode quiet_column_ tracks the open row of marks, and
// whatever else needs a fresh line goes through end_quiet_line first. The layout functions in the
// second half only build strings; the reporter's methods do the writing.
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view reset = "\x1b[0m";

// Each coloured piece ends with its own reset, so pieces can be joined to plain text in any order.
std::string paint(std::string_view text, std::string_view colour, bool color) {
  if (!color) return std::string(text);
  std::string out(colour);
  out.append(text);
  out.append(reset);
  return out;
}

std::string count_of(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// NamedOutput holds views, so the result must not outlive `kept`, nor be used after `kept`
// changes. run_finished uses it within a single call, while the members it views stay untouched.
std::vector<NamedOutput> views(const auto& kept) {
  std::vector<NamedOutput> outputs;
  outputs.reserve(kept.size());
  for (const auto& item : kept) outputs.push_back({item.name, item.output});
  return outputs;
}

}  // namespace

void ConsoleReporter::tests_listed(std::span<const TestEntry* const> selected) {
  write_listing(listing(selected));
}

void ConsoleReporter::run_started(const RunStart& start) {
  write(Stream::out, running_line(start.tests));
}

void ConsoleReporter::test_ended(std::size_t /*selection_index*/, const TestEntry& entry,
                                 const TestResult& result) {
  report_uncaptured(result);
  // What the test said about its end comes after what it printed, unless it went to standard
  // error already.
  std::string shown = result.output + (capture() ? result.report : std::string());
  // Collects what run_finished will show. Output of a passed test is kept only when it was asked
  // for. A failed test's name is recorded even if it printed nothing, so it still appears among
  // the failed tests. That list holds views, so the text behind entry.name must live until
  // run_finished.
  switch (result.verdict) {
    case Verdict::passed:
      if (style_.show_output && !shown.empty()) passed_output_.push_back({entry.name, std::move(shown)});
      break;
    case Verdict::failed:
      failed_names_.push_back(entry.name);
      if (!shown.empty()) failed_output_.push_back({entry.name, std::move(shown)});
      break;
    case Verdict::ignored:
      break;
  }

  if (!style_.quiet) {
    // An ignored test did not run, so it gets no time even when durations are on.
    const bool timed = style_.durations && result.verdict != Verdict::ignored;
    write(Stream::out,
          result_line(entry, result.verdict, result.label, style_.color,
                      timed ? duration_mark(result.duration, result.pace, style_.color) : ""));
    return;
  }
  write(Stream::out, quiet_mark(result.verdict, style_.color));
  // The counter goes up after the mark is written, so the 80th mark closes its row and the next
  // one starts a new row from zero.
  if (++quiet_column_ == quiet_marks_per_line) end_quiet_line();
}

void ConsoleReporter::test_running_long(const TestEntry& entry,
                                        std::chrono::milliseconds running_for) {
  // Closes a partly filled row of marks so that the notice does not continue it; the next mark
  // then opens a new row.
  end_quiet_line();
  write(Stream::out, running_long_notice(entry.name, running_for));
}

void ConsoleReporter::test_notice(const TestEntry& entry, std::string_view text) {
  end_quiet_line();
  write(Stream::out, "test " + std::string(entry.name) + ": " + std::string(text) + "\n");
}

void ConsoleReporter::end_quiet_line() {
  // Zero means no row is open: outside quiet mode, where the counter never moves, or just after a
  // full row. Without this test, a notice following the 80th mark would be preceded by an empty
  // line.
  if (quiet_column_ == 0) return;
  quiet_column_ = 0;
  write(Stream::out, "\n");
}

void ConsoleReporter::run_finished(const RunSummary& summary) {
  // A run that stopped early has said why on standard error; a closing line would read as if it
  // had got to its end.
  if (!summary.complete) return;
  // The last row of marks is usually not full and must end before the sections. Sections with
  // nothing to show are empty strings, so they are passed to write without a check.
  end_quiet_line();
  write(Stream::out, output_section("output of passed tests", views(passed_output_)));
  write(Stream::out, output_section("failures", views(failed_output_)));
  write(Stream::out, failed_names_section(failed_names_));
  // The verdict comes from the summary as a whole and the numbers from its counts; closing_line
  // does not derive one from the other.
  write(Stream::out, closing_line(summary.counts, summary.passed(), summary.elapsed, style_.color));
}

// The layout.

std::string duration_mark(std::chrono::nanoseconds duration, Pace pace, bool color) {
  // Rounded to milliseconds for display only: 1234567890 ns gives "1.235s". The pace was decided
  // by the caller, so rounding cannot change the wording or colour.
  const std::string time = format_seconds(std::chrono::duration<double>(duration).count(), 3) + "s";
  switch (pace) {
    case Pace::normal:
      break;
    case Pace::slow:
      return " (" + paint(time + ", slow", yellow, color) + ")";
    case Pace::very_slow:
      return " (" + paint(time + ", very slow", red, color) + ")";
  }
  return " (" + time + ")";
}

std::string running_line(std::size_t count) {
  return "running " + count_of(count, "test", "tests") + "\n";
}

std::string display_name(const TestEntry& entry) {
  std::string name(entry.name);
  if (entry.compile_fail) name += " (compile fail)";
  if (entry.compile_only) name += " (compile only)";
  return name;
}

std::string result_line(const TestEntry& entry, Verdict verdict, std::string_view label,
                        bool color, std::string_view duration) {
  // Made in one buffer: the line is written for every test, and pieces put together by + would
  // each be a string of their own.
  std::string line;
  // The 64 covers the fixed text. At most that is 5 for "test ", 30 for both labels in brackets, 5
  // for the dots, 18 for a coloured verdict with the punctuation of its label, and 1 for the line
  // end: 59 in all. Longer fixed text would still work but could cost a second allocation.
  line.reserve(entry.name.size() + label.size() + duration.size() + 64);
  line += "test ";
  line += entry.name;
  if (entry.compile_fail) line += " (compile fail)";
  if (entry.compile_only) line += " (compile only)";
  line += " ... ";
  // The punctuation goes in only together with a label, so an empty one leaves no stray brackets
  // or comma.
  const auto add_label = [&](std::string_view before, std::string_view after) {
    if (label.empty()) return;
    line += before;
    line += label;
    line += after;
  };
  switch (verdict) {
    case Verdict::passed:
      line += paint("ok", green, color);
      add_label(" (", ")");
      break;
    case Verdict::failed:
      line += paint("FAILED", red, color);
      add_label(" (", ")");
      break;
    case Verdict::ignored:
      line += paint("ignored", yellow, color);
      add_label(", ", "");
      break;
  }
  line.append(duration);
  line += '\n';
  return line;
}

std::string quiet_mark(Verdict verdict, bool color) {
  switch (verdict) {
    case Verdict::passed:
      return paint(".", green, color);
    case Verdict::failed:
      return paint("F", red, color);
    case Verdict::ignored:
      return paint("i", yellow, color);
  }
  // No enumerator leads here; the switch returns for all three.
  return "?";
}

std::string output_section(std::string_view title, std::span<const NamedOutput> outputs) {
  // Returning nothing, not even the title, lets run_finished call this for both kinds of output
  // without asking whether there is any.
  if (outputs.empty()) return {};
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + string&&.
  std::string text = "\n";
  text.append(title);
  text += ":\n";
  for (const NamedOutput& output : outputs) {
    text += "\n---- ";
    text.append(output.name);
    text += " output ----\n";
    text.append(output.output);
    // Keeps the next header, or the section after this one, from joining an unfinished last line;
    // empty output also gets its line end here.
    if (!output.output.ends_with('\n')) text += '\n';
  }
  return text;
}

// The copy made by passing by value is what gets sorted, so the reporter's own list keeps the
// order in which the tests ended.
std::string failed_names_section(std::vector<std::string_view> names) {
  if (names.empty()) return {};
  // string_view compares with char_traits<char>, which orders bytes as unsigned values.
  std::ranges::sort(names);
  std::string text = "\nfailed tests:\n";
  for (const std::string_view name : names) {
    text += "    ";
    text.append(name);
    text += '\n';
  }
  return text;
}

std::string closing_line(const Counts& counts, bool passed, std::chrono::duration<double> elapsed,
                         bool color) {
  return "\nresult: " + paint(passed ? "ok" : "FAILED", passed ? green : red, color) + " | " +
         std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) + " failed, " +
         std::to_string(counts.ignored) + " ignored, " + std::to_string(counts.measured) +
         " measured, " + std::to_string(counts.filtered_out) + " filtered out | " +
         format_seconds(elapsed.count(), 2) + "s\n";
}

std::string running_long_notice(std::string_view name, std::chrono::milliseconds after) {
  const auto millis = after.count();
  // Three decimals appear only when the limit is not a whole number of seconds: 60000 ms reads
  // "60", 2500 ms reads "2.500".
  const std::string amount = millis % 1000 == 0 ? std::to_string(millis / 1000)
                                                : format_seconds(static_cast<double>(millis) / 1000.0, 3);
  return "test " + std::string(name) + " has been running for over " + amount + " seconds\n";
}

std::string listing(std::span<const TestEntry* const> selected) {
  std::string text;
  // The pointers are followed without a check, so none may be null. Names appear in the order
  // given, not sorted.
  for (const TestEntry* entry : selected) {
    text.append(entry->name);
    text += ": test\n";
  }
  // With no test selected there is no leading blank line, only "0 tests, 0 benchmarks".
  if (!text.empty()) text += '\n';
  text += count_of(selected.size(), "test", "tests") + ", 0 benchmarks\n";
  return text;
}

}  // namespace harness::internal
