// How the end of a body is caught, and how it is judged under each kind of expected failure.
#include <gtest/gtest.h>

#include <filesystem>

#include <stdexcept>
#include <string>

#include "execution/judgement.hpp"
#include "harness/check.hpp"
#include "report_path.hpp"

namespace {

using harness::ExpectedFailure;
using harness::Outcome;
using harness::TestEntry;
using harness::internal::BodyEnd;
using harness::internal::EndCause;
using harness::internal::invoke_body;
using harness::internal::judge;
using harness::internal::Verdict;

// current() is evaluated in this initializer, so the constant holds the place of this declaration,
// not of the function that fails with it. Expected lines and columns are read from the constant,
// so moving it in the file breaks no test.
constexpr std::source_location failed_check_place = std::source_location::current();

// Where the failed check stands, as invoke_body gives it.
harness::internal::CheckLocation caught_check_place() {
  // The file name goes through report_path, as in the expected texts; the raw file_name() could
  // differ from them in form.
  return {harness::test::report_path(failed_check_place.file_name()), failed_check_place.line(),
          failed_check_place.column()};
}

Outcome succeeds() { return {}; }
// The error of an Outcome is the message itself, which invoke_body hands on unchanged.
Outcome returns_failure() { return std::unexpected(std::string("returned message")); }
// There is no return statement, so this relies on fail never returning. The place is passed
// explicitly so that the tests can compare it with a known line and column.
Outcome fails_check() { harness::fail("check message", failed_check_place); }
Outcome throws_std() { throw std::runtime_error("what text"); }
// An int has no what(), so this body reaches the case where invoke_body has to supply a fixed text
// as the message.
Outcome throws_other() { throw 42; }

// Each body goes through invoke_body, which has to turn a normal return, a returned error, a
// failed check or any other exception into a BodyEnd and let nothing escape. A null body is
// reported as no_body instead of being called. Only a failed check carries a place.
TEST(InvokeBody, CatchesEveryWayABodyEnds) {
  struct Case {
    harness::TestBody body;
    EndCause cause;
    const char* message;
    bool has_place;
  };
  const Case cases[] = {
      {succeeds, EndCause::success, "", false},
      {returns_failure, EndCause::returned_failure, "returned message", false},
      {fails_check, EndCause::check_failed, "check message", true},
      {throws_std, EndCause::exception, "what text", false},
      {throws_other, EndCause::exception, "an exception that is not a std::exception", false},
      {nullptr, EndCause::no_body, "", false},
  };
  for (const Case& c : cases) {
    const BodyEnd end = invoke_body(c.body);
    EXPECT_EQ(end.cause, c.cause) << c.message;
    EXPECT_EQ(end.message, c.message);
    // This is an ASSERT because the lines below dereference end.where. A mismatch therefore ends
    // the whole test, and later rows are not run.
    ASSERT_EQ(end.where.has_value(), c.has_place) << c.message;
    if (c.has_place) {
      // Converted once, where the check is caught, to the form that the registry's rows use.
      EXPECT_EQ(end.where->file, harness::test::report_path(failed_check_place.file_name()));
      EXPECT_EQ(end.where->line, failed_check_place.line());
      EXPECT_EQ(end.where->column, failed_check_place.column());
    }
  }
}

// The path, line and column given here are what the expected messages show as "test at
// dir/tests.cpp:7:5". Changing one of them means changing those texts too.
constexpr TestEntry entry_with(ExpectedFailure expected) {
  return TestEntry{.name = "some_test",
                   .source_path = "dir/tests.cpp",
                   .start_line = 7,
                   .start_col = 5,
                   .expected_failure = expected};
}

// A failed check is headed by its own place. The other ends have none, so their heading names the
// cause and gives the place of the test in parentheses. With no body there is no message either,
// so the heading ends without a colon and nothing follows it.
TEST(Judge, FailureMessagesNameTheTestThePlaceAndTheMessage) {
  const std::string place = harness::test::report_path(failed_check_place.file_name()) + ":" +
                            std::to_string(failed_check_place.line()) + ":" +
                            std::to_string(failed_check_place.column());
  struct Case {
    EndCause cause;
    std::string_view message;
    // Chooses whether the end carries the place of the check; in these rows only check_failed
    // does.
    bool placed;
    std::string expected;
  };
  const Case cases[] = {
      {EndCause::check_failed, "findings is array", true,
       "test some_test failed at " + place + ":\nfindings is array\n"},
      {EndCause::check_failed, "a\nactual:   1\nexpected: 2", true,
       "test some_test failed at " + place + ":\na\nactual:   1\nexpected: 2\n"},
      {EndCause::returned_failure, "returned message", false,
       "test some_test failed: its body returned an error (test at dir/tests.cpp:7:5):\n"
       "returned message\n"},
      {EndCause::exception, "what text", false,
       "test some_test failed: its body threw an exception (test at dir/tests.cpp:7:5):\n"
       "what text\n"},
      {EndCause::no_body, "", false,
       "test some_test failed: it has no body to run (test at dir/tests.cpp:7:5)\n"},
  };
  for (const Case& c : cases) {
    // The place is wrapped in std::optional because a CheckLocation and std::nullopt have no
    // common type for the conditional operator.
    const BodyEnd end{c.cause, std::string(c.message),
                      c.placed ? std::optional(caught_check_place()) : std::nullopt};
    const auto judgement = judge(entry_with(ExpectedFailure::none()), end);
    EXPECT_EQ(judgement.verdict, Verdict::failed);
    EXPECT_EQ(judgement.failure_message, c.expected);
  }
}

TEST(Judge, LeavesOutThePlaceOfATestThatDoesNotGiveOne) {
  // With no source path, line or column set, the whole "(test at ...)" part is dropped from the
  // heading.
  const TestEntry entry{.name = "unplaced"};
  const auto judgement = judge(entry, {EndCause::returned_failure, "m", std::nullopt});
  EXPECT_EQ(judgement.failure_message, "test unplaced failed: its body returned an error:\nm\n");
}

// An expected failure reverses the verdict: under any(), a failing body passes and a succeeding
// one fails. with_text() also requires the message to contain the text, so "disk is full" matches
// "write failed: disk is full". A missing body fails even under any(), since nothing ran that
// could have failed as expected.
TEST(Judge, AppliesTheThreeKindsOfExpectedFailure) {
  // A default BodyEnd stands for success, so judge sees a body that returned normally.
  const BodyEnd success{};
  const BodyEnd full_disk{EndCause::check_failed, "write failed: disk is full", caught_check_place()};
  const BodyEnd denied{EndCause::returned_failure, "permission denied", std::nullopt};
  const BodyEnd no_body{EndCause::no_body, "", std::nullopt};
  struct Case {
    const char* what;
    ExpectedFailure expected;
    BodyEnd end;
    Verdict verdict;
    // Filled only when the test passes because it failed as expected; a plain pass and every
    // failed verdict leave it empty.
    std::string label;
    std::string message_part;  // must be in the message ("" means the message must be empty)
  };
  // When the text is not found, the message keeps what the body reported and then adds the missing
  // text, so both can be compared. The search distinguishes case: "Disk" is not found in "disk is
  // full".
  const Case cases[] = {
      {"none, passes", ExpectedFailure::none(), success, Verdict::passed, "", ""},
      {"none, fails", ExpectedFailure::none(), denied, Verdict::failed, "", "permission denied"},
      {"any, fails", ExpectedFailure::any(), full_disk, Verdict::passed, "failed as expected",
       "disk is full"},
      {"any, passes", ExpectedFailure::any(), success, Verdict::failed, "",
       "test some_test passed, but it is expected to fail (test at dir/tests.cpp:7:5)\n"},
      {"text, matching", ExpectedFailure::with_text("disk is full"), full_disk, Verdict::passed,
       "failed as expected", "write failed: disk is full"},
      {"text, other message", ExpectedFailure::with_text("disk is full"), denied, Verdict::failed,
       "",
       "permission denied\ntest some_test failed as expected, but its message does not contain "
       "the expected text \"disk is full\"\n"},
      {"text, passes", ExpectedFailure::with_text("disk is full"), success, Verdict::failed, "",
       "test some_test passed, but it is expected to fail with a message containing \"disk is "
       "full\" (test at dir/tests.cpp:7:5)\n"},
      {"text is case-sensitive", ExpectedFailure::with_text("Disk"), full_disk, Verdict::failed, "",
       "does not contain the expected text \"Disk\""},
      {"text, empty", ExpectedFailure::with_text(""), denied, Verdict::passed, "failed as expected",
       "permission denied"},
      {"any, no body", ExpectedFailure::any(), no_body, Verdict::failed, "", "has no body"},
  };
  for (const Case& c : cases) {
    const auto judgement = judge(entry_with(c.expected), c.end);
    EXPECT_EQ(judgement.verdict, c.verdict) << c.what;
    EXPECT_EQ(judgement.label, c.label) << c.what;
    // Searching for an empty string succeeds in any message, so the rows that expect no message
    // need an exact comparison.
    if (c.message_part.empty()) {
      EXPECT_EQ(judgement.failure_message, "") << c.what;
    } else {
      EXPECT_NE(judgement.failure_message.find(c.message_part), std::string::npos)
          << c.what << ": " << judgement.failure_message;
    }
  }
}

// The judgement makes the whole result at once: its time against the limits, the notes only of a
// failed test, and the report that the console and the JUnit file show, which the reporters read
// as it is.
TEST(Judge, MakesTheWholeResultWithTheTimeAndTheNotes) {
  using namespace std::chrono_literals;
  // The second value is the critical limit, which the messages print in seconds: 200ms becomes
  // 0.200000s.
  const harness::internal::TimeLimit limit{100ms, 200ms, std::nullopt};
  const BodyEnd denied{EndCause::returned_failure, "permission denied", std::nullopt};
  const BodyEnd checked{EndCause::check_failed, "disk is full", caught_check_place()};
  struct Case {
    const char* what;
    BodyEnd end;
    std::chrono::nanoseconds duration;
    // Separate from the limits above and set only in the last row, where 250ms is past 150ms.
    std::optional<std::chrono::milliseconds> end_after;
    // Decides whether passing the critical limit fails a test: the same 250ms success passes with
    // false and fails with true.
    bool fail_slow;
    Verdict verdict;
    std::string title;
    std::string report;
    bool located;
  };
  const std::string place = caught_check_place().file + ":" +
                            std::to_string(caught_check_place().line) + ":" +
                            std::to_string(caught_check_place().column);
  // The title is the main reason on its own, while the report holds the full text followed by the
  // notes. In the last row both the time and the check are at fault: the time reason becomes the
  // title and opens the report, and the check's message follows it. The check's place is still
  // kept as the location.
  const Case cases[] = {
      {"passes in time", {}, 50ms, std::nullopt, true, Verdict::passed, "", "", false},
      {"passes slowly, not failed for it", {}, 250ms, std::nullopt, false, Verdict::passed, "", "",
       false},
      {"passes too slowly under --fail-slow", {}, 250ms, std::nullopt, true, Verdict::failed,
       "test some_test took 0.250000s, longer than the critical limit of 0.200000s for unit tests",
       "test some_test took 0.250000s, longer than the critical limit of 0.200000s for unit "
       "tests\n--- input ---\nx = 1\n",
       false},
      {"fails with its notes", denied, 50ms, std::nullopt, false, Verdict::failed,
       "permission denied",
       "test some_test failed: its body returned an error (test at dir/tests.cpp:7:5):\n"
       "permission denied\n--- input ---\nx = 1\n",
       false},
      {"a failed check keeps its place", checked, 50ms, std::nullopt, false, Verdict::failed,
       "disk is full",
       "test some_test failed at " + place + ":\ndisk is full\n--- input ---\nx = 1\n", true},
      {"past the end-after limit, the reason first", checked, 250ms, 150ms, false,
       Verdict::failed,
       "test some_test took 0.250000s, past the end-after limit of 0.150000s for unit tests",
       "test some_test took 0.250000s, past the end-after limit of 0.150000s for unit tests\n"
       "test some_test failed at " + place + ":\ndisk is full\n--- input ---\nx = 1\n",
       true},
  };
  for (const Case& c : cases) {
    // Built anew for each row because judge takes it by move. Every row gets the same output, note
    // and notice, so a difference in what the result keeps comes from the verdict alone.
    harness::internal::TestRun run{"printed\n", {{"input", "x = 1"}}, c.duration, limit,
                                   c.end_after, c.fail_slow, {"told"}};
    const auto result = judge(entry_with(ExpectedFailure::none()), c.end, std::move(run));
    EXPECT_EQ(result.verdict, c.verdict) << c.what;
    EXPECT_EQ(result.failure_title, c.title) << c.what;
    EXPECT_EQ(result.report, c.report) << c.what;
    EXPECT_EQ(result.notes.size(), c.verdict == Verdict::failed ? 1U : 0U) << c.what;
    EXPECT_EQ(result.output, "printed\n") << c.what;
    EXPECT_EQ(result.notices, std::vector<std::string>{"told"}) << c.what << ": kept whatever the verdict";
    EXPECT_EQ(result.duration, c.duration) << c.what;
    // Stops before the dereference below if the location is missing. Only the rows ended by a
    // failed check have one; a returned error or a slow success has none.
    ASSERT_EQ(result.location.has_value(), c.located) << c.what;
    if (c.located) {
      EXPECT_EQ(result.location->line, caught_check_place().line) << c.what;
    }
  }
}

}  // namespace
