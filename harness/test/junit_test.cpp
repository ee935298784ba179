// The JUnit report's parts: XML text from any bytes, the suite's name, and the document's shape.
// The demo's report is also read back by a real XML parser (junit_check/).
#include <gtest/gtest.h>

#include <chrono>

#include "recording_sink.hpp"
#include "report/console_reporter.hpp"
#include "report/junit_reporter.hpp"
#include "report/reporter_group.hpp"
#include "text/xml_text.hpp"

namespace {

using harness::TestEntry;
using harness::internal::KeptTest;
using harness::internal::TestResult;
using harness::internal::Verdict;
using harness::internal::xml_text;
using harness::internal::XmlPlace;
using namespace std::chrono_literals;

// Each input goes through both places because their needs differ. In an attribute, a bare double
// quote would end the value and a parser would turn tabs and line feeds into spaces, so these
// become references there only. A carriage return becomes one in both, since parsers read a bare
// one as a line feed.
TEST(XmlText, EscapesMarkupAndShowsWhatXmlCannotHold) {
  struct Case {
    // A view with a length, because one input holds a null byte that would cut a C string short;
    // its 28 bytes are counted by hand and must follow any change to the text. The expected texts
    // show that byte as an escape and can stay plain C strings.
    std::string_view bytes;
    const char* content;
    const char* attribute;
  };
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"a & b < c > d", "a &amp; b &lt; c &gt; d", "a &amp; b &lt; c &gt; d"},
      {"]]>", "]]&gt;", "]]&gt;"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'", "&quot;quoted&quot; 'single'"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn&#13;", "tab&#9;line&#10;return&#13;"},
      {std::string_view("nul \0 bell \a esc \x1b[31m del \x7f", 28),
       "nul \\x00 bell \\x07 esc \\x1b[31m del \\x7f", "nul \\x00 bell \\x07 esc \\x1b[31m del \\x7f"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80"},
      {"bad \xff \xc3( \xe2\x80", "bad \\xff \\xc3( \\xe2\\x80", "bad \\xff \\xc3( \\xe2\\x80"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80", "surrogate \\xed\\xa0\\x80"},
      {"nonchar \xef\xbf\xbe \xef\xbf\xbf \xef\xbf\xbd", "nonchar \\xef\\xbf\\xbe \\xef\\xbf\\xbf \xef\xbf\xbd",
       "nonchar \\xef\\xbf\\xbe \\xef\\xbf\\xbf \xef\xbf\xbd"},
      {"C1 \xc2\x85", "C1 \xc2\x85", "C1 \xc2\x85"},
  };
  // Bytes that are not valid UTF-8 are shown one by one and their valid neighbours stay: in C3
  // followed by a parenthesis only C3 is escaped. Surrogates, U+FFFE and U+FFFF are no XML
  // characters, so all three of their bytes are shown, while U+FFFD beside them is kept.
  for (const Case& c : cases) {
    EXPECT_EQ(xml_text(c.bytes, XmlPlace::content), c.content) << c.content;
    EXPECT_EQ(xml_text(c.bytes, XmlPlace::attribute), c.attribute) << c.attribute;
  }
}

// Both kinds of slash end a directory, whatever the platform. The suffix is dropped in any case of
// letters but only at the very end, and not where nothing would be left, as with ".exe". A path
// without a file name falls back to "tests".
TEST(SuiteName, IsTheProgramsFileNameWithoutExe) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/build/bin/review", "review"},
      {"Z:\\build\\bin\\review.exe", "review"},
      {"review.EXE", "review"},
      {"./harness_demo", "harness_demo"},
      {"tool.exe.bak", "tool.exe.bak"},
      {".exe", ".exe"},
      {"", "tests"},
      {"dir/", "tests"},
  };
  for (const auto& [program, name] : cases) {
    EXPECT_EQ(harness::internal::suite_name_of(program), name) << program;
  }
}

// These entries live at namespace scope because kept tests and the run's selection hold their
// addresses.
constexpr TestEntry passing_entry{.name = "a_passes", .source_path = "src/a.cpp", .start_line = 3};
constexpr TestEntry failing_entry{.name = "b_fails", .source_path = "src/b.cpp", .start_line = 9};
constexpr TestEntry skipped{.name = "c_skipped"};
constexpr TestEntry running{.name = "d_running"};
constexpr TestEntry waiting_entry{.name = "e_waiting"};

// One test for each state a report can meet: passed, failed, ignored, started without a result,
// and never started. The last two count as errors, which gives 5 tests, 1 failure, 2 errors and 1
// skipped.
TEST(JunitDocument, HoldsOneSuiteWithItsCountsAndOneCasePerTest) {
  TestResult passed;
  // 0.0015 seconds is written as 0.002: times are rounded to three decimals, not cut off.
  passed.duration = 1500us;
  // Set so that the comparison fails if a passing test's output gets into the report; its element
  // must stay empty.
  passed.output = "shown only for failures";
  TestResult failed;
  failed.verdict = Verdict::failed;
  failed.duration = 2s;
  failed.output = "printed <first>\n";
  failed.failure_message = "test b_fails failed at src/b.cpp:10:5:\nwrong & bad\nsecond line\n";
  // The title becomes the message attribute, while the full message with its location appears only
  // in the element's text.
  failed.failure_title = "wrong & bad";
  failed.notes = {{"tool", "said \"no\""}};
  // The report already holds the message and the note. The expected text is the output followed by
  // this, so a writer that also added the message or notes by themselves would repeat them.
  failed.report = failed.failure_message + "--- tool ---\nsaid \"no\"\n";
  TestResult ignored;
  ignored.verdict = Verdict::ignored;
  // The label turns into the skipped element's message. The duration is left alone and is written
  // as 0.000, unlike the tests without a result, which have no time at all.
  ignored.label = "needs a network";

  // The 700 ms are there to be dropped: the timestamp must read 09:05:04, not round up to
  // 09:05:05.
  const std::chrono::system_clock::time_point started =
      std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + 9h + 5min + 4s + 700ms;

  // Only the attributes that junit-10.xsd allows: no `skipped` on testsuites, no `file` or `line`
  // on a testcase.
  const std::vector<KeptTest> cases{{&passing_entry, true, passed},
                                     {&failing_entry, true, failed},
                                     {&skipped, false, ignored},
                                     {&running, true, std::nullopt},
                                     {&waiting_entry, false, std::nullopt}};
  // The document is compared as one string, so attribute order and indentation count too. The
  // started flag alone chooses between "while this test was running" and "before this test
  // started", and the reason for the stop ends both messages.
  EXPECT_EQ(
      harness::internal::junit_document("review", {},
                                        {cases, started, 2.25s, "interrupted by SIGTERM"}),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<testsuites name=\"review\" tests=\"5\" failures=\"1\" errors=\"2\" time=\"2.250\">\n"
      "  <testsuite name=\"review\" tests=\"5\" failures=\"1\" errors=\"2\" skipped=\"1\" "
      "time=\"2.250\" timestamp=\"2026-03-07T09:05:04\">\n"
      "    <testcase name=\"a_passes\" classname=\"review\" time=\"0.002\"/>\n"
      "    <testcase name=\"b_fails\" classname=\"review\" time=\"2.000\">\n"
      "      <failure message=\"wrong &amp; bad\" type=\"failure\">"
      "printed &lt;first&gt;\ntest b_fails failed at src/b.cpp:10:5:\nwrong &amp; bad\nsecond line\n"
      "--- tool ---\nsaid \"no\"\n</failure>\n"
      "    </testcase>\n"
      "    <testcase name=\"c_skipped\" classname=\"review\" time=\"0.000\">\n"
      "      <skipped message=\"needs a network\"/>\n"
      "    </testcase>\n"
      "    <testcase name=\"d_running\" classname=\"review\">\n"
      "      <error message=\"the run stopped while this test was running: interrupted by SIGTERM\" "
      "type=\"stopped\"/>\n"
      "    </testcase>\n"
      "    <testcase name=\"e_waiting\" classname=\"review\">\n"
      "      <error message=\"the run stopped before this test started: interrupted by SIGTERM\" "
      "type=\"stopped\"/>\n"
      "    </testcase>\n"
      "  </testsuite>\n"
      "</testsuites>\n");
}

// A cumulative report that keeps what it is told and writes by a function of the test's.
class KeepingReporter final : public harness::internal::CumulativeReporter {
 public:
  explicit KeepingReporter(bool fail) : fail_(fail) {}
  std::vector<std::string> written;  // per write: each test's name, '+' started, '=' ended

 private:
  // Sums up the run in one line: the reason for the stop, then each test with its marks. A test
  // that ended gets both marks, one still running only '+', one not begun none, as in "stopped
  // a_passes+= b_fails+ e_waiting".
  std::expected<void, base::Error> write_report(const harness::internal::KeptRun& run) override {
    std::string line(run.stopped_by);
    for (const KeptTest& test : run.tests) {
      line += " " + std::string(test.entry->name) + (test.started ? "+" : "") +
              (test.result ? "=" : "");
    }
    // Kept before the failure is returned, so that a failed attempt is counted as a write too.
    written.push_back(line);
    if (fail_) return std::unexpected(base::Error{"cannot write the kept report", "disk full", 28});
    return {};
  }
  bool fail_;
};

// The cumulative base keeps each selected test and writes once, when the run ends; the reports
// that stream hear of the end afterwards, so that their closing line says whether that write
// failed. Neither reporter overrides the events it does not need.
TEST(CumulativeReporter, WritesOnceAtTheEndBeforeTheStreamingReportsLastWord) {
  // Both passes send the same events and differ only in whether the write fails, so any difference
  // in the closing line comes from that.
  for (const bool fail : {false, true}) {
    harness::test::RecordingSink sink;
    KeepingReporter kept(fail);
    harness::internal::ConsoleReporter console(sink, harness::internal::ConsoleStyle{});
    // The streaming report first, as the session orders them: the order of the reporters is not
    // the order of their last writes.
    harness::internal::Reporter* const all[] = {&console, &kept};
    harness::internal::ReporterGroup group(all, sink);
    harness::internal::RunStart start;
    start.tests = 3;
    // The indexes passed with the events below are positions in this list.
    start.selected = {&passing_entry, &failing_entry, &waiting_entry};
    group.emit([&](harness::internal::Reporter& r) { r.run_started(start); });
    group.emit([&](harness::internal::Reporter& r) { r.test_started(0, passing_entry); });
    group.emit([&](harness::internal::Reporter& r) { r.test_ended(0, passing_entry, {}); });
    // This test gets no end and the third no start, so the kept report has to show unfinished
    // tests as well.
    group.emit([&](harness::internal::Reporter& r) { r.test_started(1, failing_entry); });
    // Three test events have gone by, and nothing may be written before the run ends.
    EXPECT_TRUE(kept.written.empty()) << fail;
    harness::internal::RunSummary summary;
    summary.complete = true;
    summary.counts.passed = 1;
    summary.stopped_by = "stopped";
    // finish() has to run the cumulative write first, since the console's closing line depends on
    // its outcome. It also changes the summary it is given, which is checked below.
    group.finish(summary);
    // Comparing with a list of one line checks the number of writes along with the content.
    EXPECT_EQ(kept.written, std::vector<std::string>{"stopped a_passes+= b_fails+ e_waiting"})
        << fail;
    EXPECT_EQ(summary.report_failed, fail);
    // A failed write turns the result to FAILED but leaves the counts alone: there are still 0
    // failed tests.
    EXPECT_EQ(sink.out().ends_with(fail ? "result: FAILED | 1 passed, 0 failed, 0 ignored, 0 "
                                          "measured, 0 filtered out | 0.00s\n"
                                        : "result: ok | 1 passed, 0 failed, 0 ignored, 0 "
                                          "measured, 0 filtered out | 0.00s\n"),
              true)
        << sink.out();
    const auto errors = group.errors();
    // Must stop the test on a mismatch, because front() below needs an element.
    ASSERT_EQ(errors.size(), fail ? 1U : 0U);
    if (fail) {
      EXPECT_EQ(errors.front().message(), "cannot write the kept report: disk full");
    }
  }
}

}  // namespace
