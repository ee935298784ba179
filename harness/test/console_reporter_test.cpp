// The console report's lines and sections, the listing and the notices, with and without colour,
// and the listing as each streaming reporter writes it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "recording_sink.hpp"
#include "report/console_reporter.hpp"
#include "report/json_reporter.hpp"

namespace {

using harness::TestEntry;
using harness::internal::Verdict;
using namespace std::chrono_literals;

// Neither label flag is set on this row, so its name runs straight into " ... " in a result line.
// The rows are constants of the file, and the tests can therefore keep plain pointers to them in
// their tables.
constexpr TestEntry plain_entry{.name = "plain_test"};
// Rows with one of the two flags get "(compile fail)" or "(compile only)" between the name and the
// dots, outside the verdict.
constexpr TestEntry compile_fail{.name = "cf_test", .compile_fail = true};
constexpr TestEntry compile_only{.name = "co_test", .compile_only = true};

TEST(ResultLine, OneGreppableLinePerTest) {
  struct Case {
    const TestEntry* entry;
    Verdict verdict;
    // What result_line does with this text depends on the verdict: an ignored test gets it after a
    // comma, as its reason, and a passed one in parentheses. An empty text adds neither the comma
    // nor the parentheses.
    const char* label;
    bool color;
    const char* expected;
  };
  // In the coloured rows the escape codes enclose the verdict word alone. The text up to "... "
  // stays the same with and without colour, so a search for a test's name works on both, and the
  // reason "why" comes after the colour is reset.
  const Case cases[] = {
      {&plain_entry, Verdict::passed, "", false, "test plain_test ... ok\n"},
      {&plain_entry, Verdict::failed, "", false, "test plain_test ... FAILED\n"},
      {&plain_entry, Verdict::ignored, "", false, "test plain_test ... ignored\n"},
      {&plain_entry, Verdict::ignored, "needs a network", false,
       "test plain_test ... ignored, needs a network\n"},
      {&plain_entry, Verdict::passed, "failed as expected", false,
       "test plain_test ... ok (failed as expected)\n"},
      {&compile_fail, Verdict::passed, "", false, "test cf_test (compile fail) ... ok\n"},
      {&compile_only, Verdict::passed, "", false, "test co_test (compile only) ... ok\n"},
      {&plain_entry, Verdict::passed, "", true, "test plain_test ... \x1b[32mok\x1b[0m\n"},
      {&plain_entry, Verdict::failed, "", true, "test plain_test ... \x1b[31mFAILED\x1b[0m\n"},
      {&plain_entry, Verdict::ignored, "why", true, "test plain_test ... \x1b[33mignored\x1b[0m, why\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness::internal::result_line(*c.entry, c.verdict, c.label, c.color), c.expected);
  }
}

TEST(DurationMark, ShowsTheTimeAndMarksSlowTests) {
  using harness::internal::duration_mark;
  using harness::internal::Pace;
  // The time is in seconds with three decimals, rounded and not cut off: 1234567us is 1.234567s
  // and is shown as 1.235s. 61s stays 61.000s, with no change to minutes.
  EXPECT_EQ(duration_mark(12ms, Pace::normal, false), " (0.012s)");
  EXPECT_EQ(duration_mark(1234567us, Pace::slow, false), " (1.235s, slow)");
  EXPECT_EQ(duration_mark(61s, Pace::very_slow, false), " (61.000s, very slow)");
  // A test of normal pace has no escape codes even when colour is on. For the other two paces the
  // codes stand inside the parentheses, yellow for slow and red for very slow.
  EXPECT_EQ(duration_mark(12ms, Pace::normal, true), " (0.012s)");
  EXPECT_EQ(duration_mark(612ms, Pace::slow, true), " (\x1b[33m0.612s, slow\x1b[0m)");
  EXPECT_EQ(duration_mark(2s, Pace::very_slow, true), " (\x1b[31m2.000s, very slow\x1b[0m)");
  // The mark brings its own leading space, so result_line can put it right after the label and
  // before the line break.
  EXPECT_EQ(harness::internal::result_line(plain_entry, Verdict::passed, "failed as expected", false,
                                           " (0.012s)"),
            "test plain_test ... ok (failed as expected) (0.012s)\n");
}

// The marks have no line break, so that those of successive tests join into one row.
TEST(QuietMark, OneCharacterPerVerdict) {
  EXPECT_EQ(harness::internal::quiet_mark(Verdict::passed, false), ".");
  EXPECT_EQ(harness::internal::quiet_mark(Verdict::failed, false), "F");
  EXPECT_EQ(harness::internal::quiet_mark(Verdict::ignored, false), "i");
  EXPECT_EQ(harness::internal::quiet_mark(Verdict::failed, true), "\x1b[31mF\x1b[0m");
}

TEST(RunningLine, CountsTheSelectedTests) {
  // Only a count of one takes the singular; zero takes the plural, as two does.
  EXPECT_EQ(harness::internal::running_line(0), "running 0 tests\n");
  EXPECT_EQ(harness::internal::running_line(1), "running 1 test\n");
  EXPECT_EQ(harness::internal::running_line(2), "running 2 tests\n");
}

TEST(ClosingLine, GivesTheVerdictAndEveryCount) {
  harness::internal::Counts counts{
      .passed = 3, .failed = 1, .ignored = 2, .measured = 0, .filtered_out = 4};
  // The closing line starts with a line break, which leaves a blank line above it. The time has
  // two decimals here, so 0.5243s becomes 0.52s.
  EXPECT_EQ(harness::internal::closing_line(counts, false, 0.5243s, false),
            "\nresult: FAILED | 3 passed, 1 failed, 2 ignored, 0 measured, 4 filtered out | 0.52s\n");
  counts.failed = 0;
  EXPECT_EQ(harness::internal::closing_line(counts, true, 12.0s, false),
            "\nresult: ok | 3 passed, 0 failed, 2 ignored, 0 measured, 4 filtered out | 12.00s\n");
  // The counts are the same as in the call before, with no failed test; only the second argument
  // differs. The verdict word must come from that argument and not be worked out from the counts.
  EXPECT_EQ(harness::internal::closing_line(counts, false, 12.0s, false),
            "\nresult: FAILED | 3 passed, 0 failed, 2 ignored, 0 measured, 4 filtered out | 12.00s\n")
      << "a run that could not write a report fails with no failed test";
  EXPECT_EQ(harness::internal::closing_line({}, true, 0s, true),
            "\nresult: \x1b[32mok\x1b[0m | 0 passed, 0 failed, 0 ignored, 0 measured, 0 filtered "
            "out | 0.00s\n");
}

TEST(OutputSection, ShowsEachTestsOutputUnderItsName) {
  // One text ends with a line break and the other does not. The section adds the missing one, and
  // without it whatever is printed next would continue the test's last line.
  const std::vector<harness::internal::NamedOutput> outputs{{"first", "line one\nline two\n"},
                                                            {"second", "no final line break"}};
  EXPECT_EQ(harness::internal::output_section("failures", outputs),
            "\nfailures:\n"
            "\n---- first output ----\nline one\nline two\n"
            "\n---- second output ----\nno final line break\n");
  // With no outputs the heading is left out too, so a caller can print the result without asking
  // whether there is anything in it.
  EXPECT_EQ(harness::internal::output_section("failures", {}), "");
}

TEST(FailedNamesSection, ListsNamesInByteOrder) {
  // The names go in unsorted. Bytes compare as unsigned values: 'Z' (0x5a) comes before 'a'
  // (0x61), a name comes before a longer one that begins with it, and 0xc3 comes after 'z' (0x7a).
  // Compared as signed characters, the last name would come first.
  EXPECT_EQ(harness::internal::failed_names_section(
                {"zeta", "Zulu", "alpha", "\xc3\xa9t\xc3\xa9", "alp"}),
            "\nfailed tests:\n    Zulu\n    alp\n    alpha\n    zeta\n    \xc3\xa9t\xc3\xa9\n");
  EXPECT_EQ(harness::internal::failed_names_section({}), "");
}

TEST(RunningLongNotice, NamesTheTestAndTheTime) {
  // A whole number of seconds is written without decimals, and any fraction brings three: 250ms
  // reads 0.250.
  EXPECT_EQ(harness::internal::running_long_notice("slow_one", 60s),
            "test slow_one has been running for over 60 seconds\n");
  EXPECT_EQ(harness::internal::running_long_notice("quick", 250ms),
            "test quick has been running for over 0.250 seconds\n");
}

TEST(Listing, NamesEachSelectedTestAndCountsThem) {
  const std::vector<TestEntry> entries{{.name = "a_test"}, {.name = "b_test"}, {.name = "c_test"}};
  // The selection leaves out the middle entry, which shows that the listing follows the pointers
  // it is given and not the entries they point into.
  const std::vector<const TestEntry*> two{&entries[0], &entries[2]};
  EXPECT_EQ(harness::internal::listing(two),
            "a_test: test\nc_test: test\n\n2 tests, 0 benchmarks\n");
  const std::vector<const TestEntry*> one{&entries[1]};
  EXPECT_EQ(harness::internal::listing(one), "b_test: test\n\n1 test, 0 benchmarks\n");
  // The blank line above the count belongs to the rows: with nothing selected the count is the
  // whole text.
  EXPECT_EQ(harness::internal::listing({}), "0 tests, 0 benchmarks\n");
}

// Each streaming reporter writes its own form of the listing, in one write, and a listing that
// cannot be written says that it was the listing.
TEST(Listing, EachStreamingReporterWritesItsOwnForm) {
  const TestEntry row{
      .name = "a_test", .source_path = "dir/a.cpp", .start_line = 3, .start_col = 5};
  const std::vector<const TestEntry*> selected{&row};
  struct Case {
    bool json;
    bool fail;
    const char* out;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {false, false, "a_test: test\n\n1 test, 0 benchmarks\n", std::nullopt},
      {true, false,
       "{\"type\":\"test\",\"name\":\"a_test\",\"kind\":\"unit\",\"file\":\"dir/a.cpp\","
       "\"line\":3,\"column\":5,\"ignored\":false}\n"
       "{\"type\":\"list\",\"tests\":1,\"benchmarks\":0}\n",
       std::nullopt},
      {false, true, "", "error: io error when listing tests: No space left on device"},
      {true, true, "", "error: io error when listing tests: No space left on device"},
  };
  for (const Case& c : cases) {
    harness::test::RecordingSink sink;
    // The failure has to be set before the listing is written, since error() is read after that
    // single call.
    if (c.fail) sink.fail_all_out();
    // The sink is declared before both holders and is therefore destroyed after whichever reporter
    // was made in them. The cast on one branch gives the conditional a common type, which two
    // sibling reporter classes do not have.
    std::optional<harness::internal::ConsoleReporter> console;
    std::optional<harness::internal::JsonReporter> json;
    harness::internal::Reporter& reporter =
        c.json ? static_cast<harness::internal::Reporter&>(
                     json.emplace(sink, harness::internal::JsonStyle{}))
               : console.emplace(sink, harness::internal::ConsoleStyle{});
    reporter.tests_listed(selected);
    EXPECT_EQ(sink.out(), c.out) << c.json;
    const auto error = reporter.error();
    // The table holds the whole line a user would see, so the "error: " prefix is added here to
    // the reporter's message.
    EXPECT_EQ(error ? std::optional("error: " + error->message()) : std::nullopt, c.error)
        << c.json;
  }
}

// Without capture both streaming reporters send a failed test's message and notes to standard
// error as it ends; with capture neither does.
TEST(StreamingReporter, WithoutCaptureAFailureGoesToStandardError) {
  harness::internal::TestResult failed;
  failed.verdict = Verdict::failed;
  failed.failure_message = "test plain_test failed\n";
  failed.notes = {{"input", "x = 1"}};
  // This is the failure message followed by each note under its title, the text expected on
  // standard error when capture is off.
  failed.report = "test plain_test failed\n--- input ---\nx = 1\n";
  for (const bool json : {false, true}) {
    for (const bool capture : {false, true}) {
      harness::test::RecordingSink sink;
      std::optional<harness::internal::ConsoleReporter> console;
      std::optional<harness::internal::JsonReporter> json_reporter;
      harness::internal::Reporter& reporter =
          json ? static_cast<harness::internal::Reporter&>(json_reporter.emplace(
                     sink, harness::internal::JsonStyle{false, capture}))
               : console.emplace(sink, harness::internal::ConsoleStyle{.capture = capture});
      reporter.test_ended(0, plain_entry, failed);
      EXPECT_EQ(sink.err(), capture ? "" : "test plain_test failed\n--- input ---\nx = 1\n")
          << json << capture;
      EXPECT_FALSE(reporter.error());
    }
  }
}

}  // namespace
