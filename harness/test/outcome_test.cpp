// How the end of a body is caught, and how it is judged under each kind of expected failure.
#include <gtest/gtest.h>

#include <filesystem>

#include <stdexcept>
#include <string>

#include "execution/outcome.hpp"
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

// Covers two steps apart: invoke_body turns the way a body ends into a BodyEnd, and judge turns a
// BodyEnd and a TestEntry into a verdict, a label and a message. The judge tests build their
// BodyEnd by hand, so they run no body. Both halves share this constant, which records its own
// position in the file; passing it to harness::fail makes the reported place known in advance,
// wherever the call stands.
constexpr std::source_location failed_check_place = std::source_location::current();

Outcome succeeds() { return {}; }
Outcome returns_failure() { return std::unexpected(std::string("returned message")); }
// There is no return statement, so this relies on fail leaving by an exception; control must not
// reach the closing brace of a function that returns a value.
Outcome fails_check() { harness::fail("check message", failed_check_place); }
Outcome throws_std() { throw std::runtime_error("what text"); }
// An int has no what(), so the expected message for this body is a fixed text.
Outcome throws_other() { throw 42; }

TEST(InvokeBody, CatchesEveryWayABodyEnds) {
  struct Case {
    harness::TestBody body;
    EndCause cause;
    const char* message;
    // Of these bodies, just the one that fails a check hands over a source location.
    bool has_place;
  };
  // The nullptr row must be recognized before any call is made, and gets a cause of its own
  // instead of counting as an exception.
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
    // Fatal, because a missing place would make the dereference below undefined.
    ASSERT_EQ(end.where.has_value(), c.has_place) << c.message;
    if (c.has_place) {
      EXPECT_EQ(end.where->line(), failed_check_place.line());
    }
  }
}

// Name and place are fixed here and spelled out again in the expected messages as "some_test" and
// "dir/tests.cpp:7:5", so a change has to be made in both.
constexpr TestEntry entry_with(ExpectedFailure expected) {
  return TestEntry{.name = "some_test",
                   .source_path = "dir/tests.cpp",
                   .start_line = 7,
                   .start_col = 5,
                   .expected_failure = expected};
}

TEST(Judge, FailureMessagesNameTheTestThePlaceAndTheMessage) {
  // Built at run time, since line and column move when this file is edited. The file name goes
  // through report_path because the message has to show it in that form.
  const std::string place = harness_test::report_path(failed_check_place.file_name()) + ":" +
                            std::to_string(failed_check_place.line()) + ":" +
                            std::to_string(failed_check_place.column());
  struct Case {
    EndCause cause;
    std::string_view message;
    bool placed;
    std::string expected;
  };
  // A failed check is reported at its own place, the other causes at the place of the test with
  // the reason in words. The header ends in a colon when a message follows; no_body has none, so
  // its line ends without one.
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
    const BodyEnd end{c.cause, std::string(c.message),
                      c.placed ? std::optional(failed_check_place) : std::nullopt};
    const auto judgement = judge(entry_with(ExpectedFailure::none()), end);
    EXPECT_EQ(judgement.verdict, Verdict::failed);
    EXPECT_EQ(judgement.message, c.expected);
  }
}

TEST(Judge, LeavesOutThePlaceOfATestThatDoesNotGiveOne) {
  // With no source path or position set, the message must drop the whole "(test at ...)" part
  // rather than show an empty one.
  const TestEntry entry{.name = "unplaced"};
  const auto judgement = judge(entry, {EndCause::returned_failure, "m", std::nullopt});
  EXPECT_EQ(judgement.message, "test unplaced failed: its body returned an error:\nm\n");
}

TEST(Judge, AppliesTheThreeKindsOfExpectedFailure) {
  const BodyEnd success{};
  const BodyEnd full_disk{EndCause::check_failed, "write failed: disk is full", failed_check_place};
  const BodyEnd denied{EndCause::returned_failure, "permission denied", std::nullopt};
  const BodyEnd no_body{EndCause::no_body, "", std::nullopt};
  struct Case {
    const char* what;
    ExpectedFailure expected;
    BodyEnd end;
    Verdict verdict;
    std::string label;
    std::string message_part;  // must be in the message ("" means the message must be empty)
  };
  // An expected text is searched for as a case-sensitive part of the message: "disk is full" is
  // found in "write failed: disk is full" and the test passes, while "Disk" is not. An empty text
  // accepts any failure message. A missing body fails even where any failure is expected. A pass
  // by expected failure still carries the original message, next to its label.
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
    // Searching for an empty text succeeds in any string, so that case needs a comparison of its
    // own to prove the message is empty.
    if (c.message_part.empty()) {
      EXPECT_EQ(judgement.message, "") << c.what;
    } else {
      EXPECT_NE(judgement.message.find(c.message_part), std::string::npos)
          << c.what << ": " << judgement.message;
    }
  }
}

}  // namespace
