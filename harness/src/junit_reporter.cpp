// The JUnit XML report, in the testsuites/testsuite/testcase form that CI servers read.
#include "junit_reporter.hpp"

#include "file.hpp"
#include "report.hpp"
#include "xml_text.hpp"

namespace harness::internal {
namespace {

// The leading space lets callers join attributes straight onto an element name or onto each other.
// Values are escaped here, so callers pass them raw; the name is written as it is.
std::string attribute(std::string_view name, std::string_view value) {
  std::string text = " ";
  text += name;
  text += "=\"";
  text += xml_text(value, XmlPlace::attribute);
  text += '"';
  return text;
}

std::string seconds_text(std::chrono::duration<double> duration) {
  return format_seconds(duration.count(), 3);
}

// Two digits, with a leading zero where needed.
void append_two_digits(std::string& out, long long value) {
  // Meant for values from 0 to 99: 7 gives "07" and 43 gives "43".
  if (value < 10) out += '0';
  out += std::to_string(value);
}

// "2026-12-16T10:43:30", in UTC.
std::string iso_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Rounding down to the day, not toward zero, keeps the rest between 0 and 24 hours even for a
  // time before 1970.
  const auto day = floor<days>(when);
  const year_month_day date{day};
  // The fraction of a second is dropped: 10:43:30.9 is written as 10:43:30.
  const hh_mm_ss time{floor<seconds>(when - day)};
  std::string text = std::to_string(static_cast<int>(date.year()));
  text += '-';
  append_two_digits(text, static_cast<unsigned>(date.month()));
  text += '-';
  append_two_digits(text, static_cast<unsigned>(date.day()));
  text += 'T';
  append_two_digits(text, time.hours().count());
  text += ':';
  append_two_digits(text, time.minutes().count());
  text += ':';
  append_two_digits(text, time.seconds().count());
  return text;
}

// The number of tests comes from the caller because it counts the listed cases, while the failed
// and ignored numbers come from the run's own counts. Errors are always "0", since a failed
// verdict is reported as a failure, whatever its cause.
std::string counts_attributes(const Counts& counts, std::size_t tests) {
  return attribute("tests", std::to_string(tests)) +
         attribute("failures", std::to_string(counts.failed)) + attribute("errors", "0") +
         attribute("skipped", std::to_string(counts.ignored));
}

// Without a line break find gives npos, and substr then takes the whole text.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

std::string testcase(std::string_view suite, const JunitCase& test) {
  const TestEntry& entry = *test.entry;
  const TestResult& result = test.result;
  std::string text = "    <testcase" + attribute("name", entry.name) + attribute("classname", suite) +
                     attribute("time", seconds_text(result.duration));
  // A test without a source path gets neither attribute, as a line number alone would point
  // nowhere.
  if (!entry.source_path.empty()) {
    text += attribute("file", entry.source_path) + attribute("line", std::to_string(entry.start_line));
  }
  // Passed and ignored tests return their finished element from here; only a failed one goes on to
  // the longer form below.
  switch (result.verdict) {
    case Verdict::passed:
      return text + "/>\n";
    case Verdict::ignored:
      return text + ">\n      <skipped" + attribute("message", result.label) + "/>\n    </testcase>\n";
    case Verdict::failed:
      break;
  }
  // The whole of what the console report shows for the test: its output, the failure message and
  // the notes.
  const std::string shown = result.output + result.failure_message + notes_text(result.notes);
  // The message attribute holds just one line as a summary; the element's body holds the full
  // text, escaped by the rules for content.
  return text + ">\n      <failure" + attribute("message", first_line(result.failure_message)) +
         attribute("type", "failure") + ">" + xml_text(shown, XmlPlace::content) +
         "</failure>\n    </testcase>\n";
}

}  // namespace

// Both kinds of slash end a directory on every platform. "build\Unit.EXE" gives "Unit", and a path
// that ends in a slash leaves nothing, so it gives "tests".
std::string suite_name_of(std::string_view program) {
  if (const auto slash = program.find_last_of("/\\"); slash != std::string_view::npos) {
    program.remove_prefix(slash + 1);
  }
  // More than four characters are required so that a program called just ".exe" keeps its name.
  if (program.size() > 4) {
    std::string ending(program.substr(program.size() - 4));
    // Only the copied ending is lowered, so the suite's name keeps its own case.
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ending == ".exe") program.remove_suffix(4);
  }
  return program.empty() ? std::string("tests") : std::string(program);
}

// The one suite holds every case, so the outer and inner elements carry the same name, counts and
// time; the start time stands on the inner one alone.
std::string junit_document(std::string_view suite, const std::vector<JunitCase>& cases,
                           const RunSummary& summary,
                           std::chrono::system_clock::time_point started) {
  const std::string counts = counts_attributes(summary.counts, cases.size());
  const std::string time = attribute("time", seconds_text(summary.elapsed));
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<testsuites" + attribute("name", suite) + counts + time + ">\n";
  text += "  <testsuite" + attribute("name", suite) + counts + time +
          attribute("timestamp", iso_timestamp(started)) + ">\n";
  for (const JunitCase& test : cases) text += testcase(suite, test);
  text += "  </testsuite>\n</testsuites>\n";
  return text;
}

// Has to come before any test_ended: it makes one empty slot per selected test, and a result whose
// position has no slot is dropped.
void JunitReporter::run_started(const RunStart& start) {
  started_ = start.wall_clock;
  cases_.resize(start.tests);
}

void JunitReporter::test_ended(std::size_t position, const TestEntry& entry,
                               const TestResult& result) {
  // The slot is chosen by position, so tests may end in any order. The result is copied but the
  // entry is kept by address, so it must live until run_finished has built the document.
  if (position < cases_.size()) cases_[position] = JunitCase{&entry, result};
}

void JunitReporter::run_finished(const RunSummary& summary) {
  std::vector<JunitCase> ended;
  // Slots of tests that never ended are still empty and are left out; the others keep their
  // selection order. The results are moved out, so cases_ is spent afterwards.
  for (auto& test : cases_) {
    if (test) ended.push_back(std::move(*test));
  }
  // Nothing is thrown or printed on failure; the error is kept for error_line to report.
  if (auto written = write_output_file(path_, junit_document(suite_, ended, summary, started_));
      !written) {
    error_ = std::move(written.error());
  }
}

std::optional<std::string> JunitReporter::error_line() const {
  if (!error_) return std::nullopt;
  return "error: cannot write the JUnit report '" + path_ + "': " + error_->description;
}

}  // namespace harness::internal
