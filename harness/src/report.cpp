// Formatting of the report's lines and sections.
#include "report.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace harness::internal {
namespace {

// Builds the report's text as strings and writes nothing itself. Small helpers colour a word,
// count with the right plural and format seconds, and the functions for lines and sections put
// these together. Colour is a parameter wherever it can appear, so the same call gives plain text
// when it is off. Functions for sections return an empty string when they have nothing to show,
// and the texts carry their own line ends and separating blank lines.
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view reset = "\x1b[0m";

// Without colour no escape bytes are added at all. With it, the reset at the end keeps the colour
// from running into the text that follows.
std::string paint(std::string_view text, std::string_view colour, bool color) {
  if (!color) return std::string(text);
  std::string out(colour);
  out.append(text);
  out.append(reset);
  return out;
}

// Only 1 takes the singular, so zero reads "0 tests".
std::string count_of(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string format_seconds(double seconds, int decimals) {
  // to_chars writes no terminating NUL, so the string is cut at result.ptr. Fixed notation keeps
  // exponents out: 0.5234 with two decimals gives "0.52".
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                    std::chars_format::fixed, decimals);
  return std::string(buffer.data(), result.ptr);
}

std::string duration_mark(std::chrono::nanoseconds duration, Pace pace, bool color) {
  const std::string time = format_seconds(std::chrono::duration<double>(duration).count(), 3) + "s";
  // The wording follows the pace passed in and is not worked out from the duration. The brackets
  // stay outside the colour, and a normal pace drops through to the plain form at the end.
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

std::string result_line(const TestEntry& entry, Verdict verdict, std::string_view note, bool color,
                        std::string_view duration) {
  // A note follows "ok" or "FAILED" in brackets but "ignored" after a comma. The duration is
  // appended as it stands, so it must bring its own leading space, as duration_mark does.
  std::string line = "test " + display_name(entry) + " ... ";
  switch (verdict) {
    case Verdict::passed:
      line += paint("ok", green, color);
      if (!note.empty()) line += " (" + std::string(note) + ")";
      break;
    case Verdict::failed:
      line += paint("FAILED", red, color);
      if (!note.empty()) line += " (" + std::string(note) + ")";
      break;
    case Verdict::ignored:
      line += paint("ignored", yellow, color);
      if (!note.empty()) line += ", " + std::string(note);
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
  // Reached only by a value that is none of the three enumerators.
  return "?";
}

std::string output_section(std::string_view title, std::span<const NamedOutput> outputs) {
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
    // Output that stops in mid-line, or is empty, gets a line end here, so that the next header
    // starts on a line of its own.
    if (!output.output.ends_with('\n')) text += '\n';
  }
  return text;
}

std::string notes_text(std::span<const FailureNote> notes) {
  std::string text;
  for (const FailureNote& note : notes) {
    text += "--- ";
    text += note.title;
    text += " ---\n";
    text += note.text;
    if (!note.text.ends_with('\n')) text += '\n';
  }
  return text;
}

// Taken by value because it is sorted in place; a caller that passes an lvalue keeps its own
// order. Equal names are all listed.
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

// The word comes from `passed`, not from the counts, so "FAILED" can stand beside "0 failed" when
// the caller says so.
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
  // Whole seconds are written without decimals: 60000 ms gives "60", while 1500 ms gives "1.500".
  const std::string amount = millis % 1000 == 0 ? std::to_string(millis / 1000)
                                                : format_seconds(static_cast<double>(millis) / 1000.0, 3);
  return "test " + std::string(name) + " has been running for over " + amount + " seconds\n";
}

std::string listing(std::span<const TestEntry> entries, const Selection& selection) {
  std::string text;
  // Each index must lie within `entries`; it is not checked here. The lines keep the order of the
  // selection.
  for (const SelectedTest& test : selection.tests) {
    text.append(entries[test.index].name);
    text += ": test\n";
  }
  // The blank line only separates names from the total, so an empty selection gives just "0 tests,
  // 0 benchmarks".
  if (!text.empty()) text += '\n';
  text += count_of(selection.tests.size(), "test", "tests") + ", 0 benchmarks\n";
  return text;
}

}  // namespace harness::internal
