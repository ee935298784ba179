// The JUnit XML report, in the testsuites/testsuite/testcase form that CI servers read.
#include "report/junit_reporter.hpp"

#include "base/escape.hpp"
#include "base/files.hpp"
#include "text/number.hpp"
#include "text/xml_text.hpp"

namespace harness::internal {
namespace {

// Builds the XML document as one string, from the declaration down to the last closing tag, and
// then writes it to the file in a single call. The results are counted before any element is
// written, because the totals stand in the opening tags of both outer elements. Each test then
// becomes a testcase whose child element depends on whether it ended and with which verdict.
// Attribute values are escaped in this helper, so callers pass plain text; the names are inserted
// unescaped and must be valid XML names.
std::string attribute(std::string_view name, std::string_view value) {
  std::string text = " ";
  text += name;
  text += "=\"";
  text += xml_text(value, XmlPlace::attribute);
  text += '"';
  return text;
}

// The time attribute: seconds with three decimals and no unit, e.g. "0.012".
std::string junit_time(std::chrono::duration<double> duration) {
  return format_seconds(duration.count(), 3);
}

// Two digits, with a leading zero where needed.
void append_two_digits(std::string& out, long long value) {
  // Meant for values from 0 to 99: 7 gives "07" and 12 gives "12". A larger value would be written
  // with all its digits.
  if (value < 10) out += '0';
  out += std::to_string(value);
}

// "2026-12-16T10:43:30", in UTC.
std::string iso_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Rounding down to the day keeps the remainder between zero and 24 hours, even for a time before
  // 1970, where rounding towards zero would leave it negative.
  const auto day = floor<days>(when);
  const year_month_day date{day};
  // Fractions of a second are dropped, not rounded: 10:43:30.9 is written as 10:43:30.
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

struct CaseCounts {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::size_t skipped = 0;
};

CaseCounts count_cases(std::span<const KeptTest> cases) {
  CaseCounts counts;
  counts.tests = cases.size();
  for (const KeptTest& test : cases) {
    // The missing result is tested first, since there is no verdict to read without one. A passed
    // test adds to the total only: one test each that passed, failed, was ignored and did not end
    // give tests 4, failures 1, errors 1 and skipped 1.
    if (!test.result) {
      ++counts.errors;
    } else if (test.result->verdict == Verdict::failed) {
      ++counts.failures;
    } else if (test.result->verdict == Verdict::ignored) {
      ++counts.skipped;
    }
  }
  return counts;
}

// The schema allows `skipped` on a testsuite, not on testsuites.
std::string counts_attributes(const CaseCounts& counts, bool with_skipped) {
  std::string text = attribute("tests", std::to_string(counts.tests)) +
                     attribute("failures", std::to_string(counts.failures)) +
                     attribute("errors", std::to_string(counts.errors));
  if (with_skipped) text += attribute("skipped", std::to_string(counts.skipped));
  return text;
}

std::string not_ended(bool started, std::string_view stopped_by) {
  std::string message = started ? "the run stopped while this test was running"
                                : "the run stopped before this test started";
  // With a cause the message reads, for example, "the run stopped while this test was running:
  // interrupted by SIGTERM".
  if (!stopped_by.empty()) {
    message += ": ";
    message += stopped_by;
  }
  return message;
}

std::string testcase(std::string_view suite, const KeptTest& test, std::string_view stopped_by) {
  const TestEntry& entry = *test.entry;
  std::string text = "    <testcase" + attribute("name", entry.name) + attribute("classname", suite);
  // A test that did not end has no duration, so its testcase carries no time attribute.
  if (!test.result) {
    return text + ">\n      <error" + attribute("message", not_ended(test.started, stopped_by)) +
           attribute("type", "stopped") + "/>\n    </testcase>\n";
  }
  const TestResult& result = *test.result;
  text += attribute("time", junit_time(result.duration));
  switch (result.verdict) {
    case Verdict::passed:
      return text + "/>\n";
    case Verdict::ignored:
      return text + ">\n      <skipped" + attribute("message", result.label) + "/>\n    </testcase>\n";
    case Verdict::failed:
      break;
  }
  // The whole of what the console report shows for the test: its output, the failure message and
  // the notes. A CI server titles the failure with the message attribute: what the check said.
  const std::string shown = result.output + result.report;
  // The shown text goes between tags and the title inside quotes, hence the two different places
  // given to the escaping.
  return text + ">\n      <failure" + attribute("message", result.failure_title) +
         attribute("type", "failure") + ">" + xml_text(shown, XmlPlace::content) +
         "</failure>\n    </testcase>\n";
}

}  // namespace

std::string suite_name_of(std::string_view program) {
  // Both kinds of slash count as separators on every platform, and the last one decides:
  // "demo/bin\math.exe" becomes "math.exe".
  if (const auto slash = program.find_last_of("/\\"); slash != std::string_view::npos) {
    program.remove_prefix(slash + 1);
  }
  // More than four characters are required, so that a program named just ".exe" keeps its name
  // instead of losing all of it.
  if (program.size() > 4) {
    std::string ending(program.substr(program.size() - 4));
    // Only the copied ending is lowered, by ASCII rules that no locale can change. "Math.EXE" thus
    // becomes "Math", with its own capital kept.
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ending == ".exe") program.remove_suffix(4);
  }
  // A path that ends in a slash leaves nothing after it, and the suite is then called "tests".
  return program.empty() ? std::string("tests") : std::string(program);
}

std::string junit_document(std::string_view suite, std::span<const RunProperty> properties,
                           const KeptRun& run) {
  // One set of counts and one time serve both elements, so the totals of testsuites and of its
  // single testsuite agree.
  const CaseCounts counts = count_cases(run.tests);
  const std::string time = attribute("time", junit_time(run.elapsed));
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<testsuites" + attribute("name", suite) + counts_attributes(counts, false) + time + ">\n";
  text += "  <testsuite" + attribute("name", suite) + counts_attributes(counts, true) + time +
          attribute("timestamp", iso_timestamp(run.started)) + ">\n";
  // The schema allows properties on a testsuite only, before its testcases, and no empty list.
  if (!properties.empty()) {
    text += "    <properties>\n";
    for (const RunProperty& property : properties) {
      text += "      <property" + attribute("name", property.name) +
              attribute("value", property.value) + "/>\n";
    }
    text += "    </properties>\n";
  }
  for (const KeptTest& test : run.tests) text += testcase(suite, test, run.stopped_by);
  text += "  </testsuite>\n</testsuites>\n";
  return text;
}

std::expected<void, base::Error> JunitReporter::write_report(const KeptRun& run) {
  auto written = base::write_output_file(path_, junit_document(suite_, properties_, run), place_);
  if (written) return {};
  // The new error puts the quoted path in front and carries over the description and code of the
  // failed write, so the cause is not lost.
  return std::unexpected(base::Error{"cannot write the JUnit report " + base::quote_text(path_, '\''),
                                     written.error().description, written.error().code});
}

}  // namespace harness::internal
