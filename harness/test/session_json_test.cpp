// In-process runs of the harness with failure notes and the JSON event stream.
#include "session_fixture.hpp"

namespace {

using namespace harness::test::session;

// --- Failure notes -------------------------------------------------------------------------------

Outcome notes_then_fails() {
  harness::print_out("printed first\n");
  // The first text has no final newline and the second has one. Tests below rely on this pair: the
  // JSON event must carry both as given, while the console must end each with exactly one newline.
  harness::add_failure_note("what the tool printed", "line one\nline two");
  harness::add_failure_note("second note", "more\n");
  // No return statement follows, so this body relies on harness::fail not returning.
  harness::fail("the check failed");
}

Outcome notes_then_passes() {
  // Both this text and the expected note's contain "never shown", so one search of a report covers
  // the passing test and the one that fails as expected.
  harness::add_failure_note("unseen note", "never shown");
  return {};
}

Outcome notes_then_fails_as_expected() {
  harness::add_failure_note("expected note", "never shown either");
  harness::fail("as planned");
}

// --- JSON event stream --------------------------------------------------------------------------

TEST_F(RunMain, JsonReplacesTheConsoleReportWithOneEventPerLine) {
  // The skip leaves four of the five rows of mixed: beta_throws, gamma_ignored, passes_first and
  // zeta_fails.
  const RunResult result = run_with({"--json", "--test-threads", "1", "--skip", "alpha"}, mixed);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("running "), std::string::npos) << result.out;
  const auto lines = json_lines(result.out);
  // One event for the start of the run, two each for beta_throws, passes_first and zeta_fails, one
  // for gamma_ignored and one for the end: 1 + 6 + 1 + 1 = 9.
  ASSERT_EQ(lines.size(), 9U) << result.out;
  EXPECT_EQ(lines.front(), testkit::Value::parse(R"({"type":"run","event":"started","tests":4,
                                                   "filtered_out":1,"workers":1})"));
  const testkit::Value& finished = lines.back();
  EXPECT_EQ(finished["type"], "run");
  EXPECT_EQ(finished["event"], "finished");
  EXPECT_EQ(finished["verdict"], "failed");
  EXPECT_EQ(finished["passed"], 1);
  // beta_throws, through its exception, and zeta_fails, through its check.
  EXPECT_EQ(finished["failed"], 2);
  EXPECT_EQ(finished["ignored"], 1);
  EXPECT_EQ(finished["measured"], 0);
  EXPECT_EQ(finished["filtered_out"], 1);
  EXPECT_TRUE(finished["seconds"].is_number());

  const auto passes = events_of(lines, "passes_first");
  ASSERT_EQ(passes.size(), 2U);
  EXPECT_EQ(passes[0], testkit::Value::parse(R"({"type":"test","event":"started",
                                                "name":"passes_first"})"));
  EXPECT_EQ(passes[1]["event"], "passed");
  EXPECT_TRUE(passes[1]["seconds"].is_number());
  EXPECT_FALSE(passes[1].contains("output")) << "only --show-output adds it";

  const auto zeta = events_of(lines, "zeta_fails");
  ASSERT_EQ(zeta.size(), 2U);
  const testkit::Value& failed = zeta[1];
  EXPECT_EQ(failed["event"], "failed");
  // The place is check_place, which fails_equality hands to check_eq, and not the place of the
  // row, so moving the row in the fixture does not change what is expected here.
  EXPECT_EQ(failed["message"], "test zeta_fails failed at " + harness::test::report_path(check_place.file_name()) + ":" +
                                   std::to_string(check_place.line()) + ":" +
                                   std::to_string(check_place.column()) +
                                   ":\none and one make three\nactual:   2\nexpected: 3\n");
  EXPECT_EQ(failed["file"], harness::test::report_path(check_place.file_name()));
  EXPECT_EQ(failed["line"], check_place.line());
  EXPECT_EQ(failed["column"], check_place.column());
  EXPECT_EQ(failed["output"], "");
  EXPECT_EQ(failed["notes"], testkit::Value::array());

  const auto gamma = events_of(lines, "gamma_ignored");
  ASSERT_EQ(gamma.size(), 1U) << "an ignored test does not start";
  EXPECT_EQ(gamma[0]["event"], "ignored");

  const auto beta = events_of(lines, "beta_throws");
  ASSERT_EQ(beta.size(), 2U);
  EXPECT_FALSE(beta[1].contains("file")) << "no check failed, so no place is known";
  // Only the end of the message is compared, so what stands before the closing parenthesis is left
  // open.
  EXPECT_TRUE(beta[1]["message"].string().ends_with("):\nboom\n"));
}

// Works only under run_with, which sets active_sink for the length of the run. The body blocks
// until the notice about itself has reached the sink, so the notice has to be written while the
// test still runs; one held back until the end would cost the full 60 s and fail the test. The
// searched text also fixes the order of the keys "event" and "name".
Outcome runs_until_the_slow_event() {
  // Its own notice: on a loaded machine another test may be announced first.
  if (!active_sink->wait_for_out(R"("event":"slow","name":"long_runner")", 60s)) {
    harness::fail("no slow event");
  }
  return {};
}

TEST_F(RunMain, JsonShowsOutputNotesAndTheRunningLongNotice) {
  // The rows are static because the constexpr registry stores their addresses, which are constant
  // expressions only for objects of static storage duration.
  static constexpr TestEntry failing = row("notes_failing", notes_then_fails);
  static constexpr TestEntry long_runner = row("long_runner", runs_until_the_slow_event);
  // In ascending order of the names, not of the variables: long_runner, notes_failing,
  // passes_first.
  static constexpr const TestEntry* registry[] = {&long_runner, &failing, &passes_first};
  RunSetup setup;
  setup.running_long_after = 10ms;
  const RunResult result =
      run_with({"--json", "--show-output", "--test-threads", "3"}, registry, setup);
  const auto lines = json_lines(result.out);
  // On a loaded machine any test may outlast the notice's 10 ms, so events are picked by kind.
  const auto event = [&](std::string_view name, std::string_view kind) {
    for (const auto& line : events_of(lines, name)) {
      if (line["event"] == kind) return line;
    }
    // ASSERT macros return from a void function, so this lambda, which returns a value, records
    // the failure and hands back an empty Value instead.
    ADD_FAILURE() << "no " << kind << " event of " << name << "\n" << result.out;
    return testkit::Value();
  };
  EXPECT_EQ(event("passes_first", "passed")["output"], "passes_first says hi\n");
  const testkit::Value failed = event("notes_failing", "failed");
  EXPECT_EQ(failed["output"], "printed first\n");
  EXPECT_EQ(failed["notes"], testkit::Value::parse(R"([{"title":"what the tool printed",
      "text":"line one\nline two"},{"title":"second note","text":"more\n"}])"));
  // The exact comparison holds because the event gives the limit that was set, 10 ms = 0.01 s, and
  // not the time measured so far, which would vary.
  EXPECT_EQ(event("long_runner", "slow")["seconds"], 0.01);
  EXPECT_EQ(event("long_runner", "passed")["name"], "long_runner");
  EXPECT_EQ(result.status, 101);
}

// --- Notices ------------------------------------------------------------------------------------

Outcome tells_then_fails() {
  harness::notice("first");
  harness::notice("second \"quoted\"");
  harness::fail("the check failed");
}

// A notice is told at once, before its test's end, whatever the outcome, on the console and in
// the JSON stream, whose end event keeps them too; also for a test that runs on the harness's own
// thread because no thread could be started for it.
TEST_F(RunMain, NoticesAreToldBeforeTheTestsEndOnEveryReport) {
  static constexpr TestEntry telling = row("telling", tells_then_fails);
  static constexpr const TestEntry* registry[] = {&telling};
  const std::string console_notices = "test telling: first\ntest telling: second \"quoted\"\n";
  for (const bool own_thread : {true, false}) {
    // FailingStarter counts its calls from 0. The empty set lets each start succeed; {0} fails the
    // first one, so the only test has to run without a thread of its own.
    FailingStarter starter(own_thread ? std::set<int>{} : std::set<int>{0},
                           std::errc::resource_unavailable_try_again);
    RunSetup setup;
    setup.starter = &starter;
    const RunResult console = run_with({}, registry, setup);
    EXPECT_EQ(console.status, 101);
    const auto told = console.out.find(console_notices);
    ASSERT_NE(told, std::string::npos) << console.out;
    EXPECT_LT(told, console.out.find("test telling ... FAILED\n")) << console.out;
  }
  const RunResult json = run_with({"--json"}, registry);
  const auto events = events_of(json_lines(json.out), "telling");
  // Started, the two notices in the order they were given, then failed.
  ASSERT_EQ(events.size(), 4U) << json.out;
  EXPECT_EQ(events[1], testkit::Value::parse(R"({"type":"test","event":"notice",
                                                 "name":"telling","text":"first"})"));
  EXPECT_EQ(events[2]["text"], "second \"quoted\"");
  EXPECT_EQ(events[3]["event"], "failed");
  EXPECT_EQ(events[3]["notices"], testkit::Value::parse(R"(["first","second \"quoted\""])"));
}

TEST_F(RunMain, JsonWithoutCaptureKeepsTestOutputOutOfTheStream) {
  const RunResult result = run_with({"--json", "--nocapture", "passes_first", "zeta"}, mixed);
  EXPECT_EQ(result.status, 101);
  const auto lines = json_lines(result.out);
  // The two filters select one test each: 2 events for the run and 2 for each test make 6.
  EXPECT_EQ(lines.size(), 6U) << result.out;
  EXPECT_EQ(result.out.find("says hi"), std::string::npos) << result.out;
  // Standard output carries the events here, so uncaptured text has to go to standard error or it
  // would break the line-by-line parsing.
  EXPECT_NE(result.err.find("passes_first says hi\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("test zeta_fails failed at "), std::string::npos)
      << "standard error stays as without --json\n"
      << result.err;
}

TEST_F(RunMain, ListsAsJson) {
  // The filters are given in reverse on purpose: the listing follows the order of the registry,
  // not that of the arguments.
  const RunResult result = run_with({"--list", "--json", "--include-ignored", "zeta", "gamma", "alpha"}, mixed);
  EXPECT_EQ(result.status, 0);
  const auto lines = json_lines(result.out);
  ASSERT_EQ(lines.size(), 4U) << result.out;
  EXPECT_EQ(lines[0]["name"], "alpha_returns_error");
  EXPECT_EQ(lines[1]["name"], "gamma_ignored");
  EXPECT_EQ(lines[1]["ignored"], true);
  // A listing gives the place of the row, with source_path unchanged, whereas a failed event gives
  // the place of the check, passed through report_path.
  EXPECT_EQ(lines[2], testkit::Value::object({{"type", "test"},
                                                {"name", "zeta_fails"},
                                                {"kind", "unit"},
                                                {"file", zeta_fails.source_path},
                                                {"line", zeta_fails.start_line},
                                                {"column", zeta_fails.start_col},
                                                {"ignored", false}}));
  EXPECT_EQ(lines[3], testkit::Value::parse(R"({"type":"list","tests":3,"benchmarks":0})"));
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, JsonAndQuietCannotBeCombined) {
  const RunResult result = run_with({"--json", "-q"}, mixed);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, "");
  // The short -q is named by its long form, and the error is plain text on standard error even
  // though --json was given.
  EXPECT_EQ(result.err, "error: options '--json' and '--quiet' cannot be used together\n");
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, ShowsFailureNotesAfterTheFailureMessageOfAFailedTestOnly) {
  static constexpr TestEntry failing = row("notes_failing", notes_then_fails);
  static constexpr TestEntry passing = row("notes_passing", notes_then_passes);
  // row() takes no expected failure, so a lambda called at once sets it on a copy and the entry
  // can still be constexpr.
  static constexpr TestEntry expected = [] {
    TestEntry entry = row("notes_whose_failure_is_expected", notes_then_fails_as_expected);
    entry.expected_failure = harness::ExpectedFailure::any();
    return entry;
  }();
  static constexpr const TestEntry* registry[] = {&failing, &passing, &expected};
  const std::string notes =
      "--- what the tool printed ---\nline one\nline two\n--- second note ---\nmore\n";

  const RunResult captured = run_with({"--show-output", "--test-threads", "1"}, registry);
  EXPECT_EQ(captured.status, 101);
  const auto section = captured.out.find("---- notes_failing output ----\nprinted first\n"
                                         "test notes_failing failed at ");
  ASSERT_NE(section, std::string::npos) << captured.out;
  const auto message_end = captured.out.find(":\nthe check failed\n", section);
  ASSERT_NE(message_end, std::string::npos) << captured.out;
  // The notes must begin exactly where the failure message ends, with nothing between them.
  EXPECT_EQ(captured.out.find(notes), message_end + std::string_view(":\nthe check failed\n").size())
      << captured.out;
  EXPECT_EQ(captured.out.find("never shown"), std::string::npos) << captured.out;
  // Counts the titles of notes only: a section heading starts with four dashes, so its fourth
  // character is not the space that the pattern needs.
  EXPECT_EQ(occurrences(captured.out, "\n--- "), 2U) << captured.out;

  const RunResult uncaptured = run_with({"--nocapture", "--test-threads", "1"}, registry);
  // The body prints before it fails, so this also shows that "printed first" does not come ahead
  // of the message on standard error, unlike in a run with --json.
  EXPECT_TRUE(uncaptured.err.starts_with("test notes_failing failed at ")) << uncaptured.err;
  EXPECT_NE(uncaptured.err.find("the check failed\n" + notes), std::string::npos) << uncaptured.err;
  EXPECT_EQ(uncaptured.err.find("never shown"), std::string::npos) << uncaptured.err;
}

TEST(FailureNotes, OutsideATestANoteGoesNowhere) {
  // Called on the test program's own thread while no harness test is running. The run that follows
  // shows that the note is not kept and attached to a later test.
  harness::add_failure_note("stray", "nobody collects this");
  const RunResult result = run_with({"--nocapture"}, three_passing);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("stray"), std::string::npos);
}

}  // namespace
