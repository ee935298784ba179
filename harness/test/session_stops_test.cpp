// In-process runs of the harness that do not get to their end, or end their tests: a run that
// stops early or is interrupted, the end-after limit, and faults of the registry.
#include "session_fixture.hpp"

namespace {

using namespace harness::test::session;

// --- A run that stops early or is interrupted -----------------------------------------------------

// The testcase element of the named test in a JUnit document, whole.
std::string testcase_of(const std::string& xml, std::string_view name) {
  // The key takes in the closing quote of the name, so a search for pass_a does not stop at a
  // longer name that begins the same way. An absent name gives an empty string, which the callers
  // take as "not listed".
  const auto start = xml.find("<testcase name=\"" + std::string(name) + "\"");
  if (start == std::string::npos) return {};
  const auto self_closed = xml.find("/>\n", start);
  const auto closed = xml.find("</testcase>", start);
  const auto next = xml.find("<testcase", start + 1);
  // A testcase without children ends in its own "/>", so the first "</testcase>" found after it
  // belongs to a later one. When pass_a passed and pass_b carries an error, closed lies beyond
  // next, and the cut is made at "/>" with its two characters kept.
  if (closed == std::string::npos || (next != std::string::npos && closed > next)) {
    return xml.substr(start, self_closed + 2 - start);
  }
  // The element has children: 11 is the length of "</testcase>", so the closing tag is part of
  // what is returned.
  return xml.substr(start, closed + 11 - start);
}

// Stops a run of three tests in four ways and reads the JUnit report that is left. One worker
// keeps the order pass_a, pass_b, pass_c, so which tests had ended at the stop is known
// beforehand.
TEST_F(RunMain, AStoppedRunsReportListsEveryTestAndNeverLooksClean) {
  const std::string no_space = "io error when writing the report: No space left on device";
  const std::string no_memory = "failed to spawn thread to run test: " +
                                std::make_error_code(std::errc::not_enough_memory).message();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // A case sets either this or failing_start: the text whose write fails, or the number of the
    // thread start that fails.
    std::optional<std::string> fail_writes_containing;
    // Counted from 0: the value 1 fails the second start, so pass_a has ended while pass_b and
    // pass_c have not begun.
    std::optional<int> failing_start;
    std::string reason;
    std::vector<bool> ended;  // of pass_a, pass_b, pass_c
  };
  const Case cases[] = {
      {"a console write fails", {}, "test pass_b", std::nullopt, no_space, {true, true, false}},
      // pass_b has started when its first line fails, and runs to its end.
      {"the stream's write fails", {"--json"}, "\"name\":\"pass_b\"", std::nullopt, no_space,
       {true, true, false}},
      {"a thread cannot start", {}, std::nullopt, 1, no_memory, {true, false, false}},
      {"a thread cannot start, under --json", {"--json"}, std::nullopt, 1, no_memory,
       {true, false, false}},
  };
  for (const Case& c : cases) {
    reset_state();
    const ScratchDirectory dir;
    const std::string report = (dir.path() / "report.xml").string();
    const std::filesystem::path premature = dir.path() / "premature";
    RecordingSink sink;
    if (c.fail_writes_containing) sink.fail_writes_containing(*c.fail_writes_containing);
    // With an empty set no start fails, so the cases about failed writes can go through the same
    // setup.
    FailingStarter starter(c.failing_start ? std::set<int>{*c.failing_start} : std::set<int>{},
                           std::errc::not_enough_memory);
    RunSetup setup;
    setup.sink = &sink;
    setup.starter = &starter;
    // This file stands for a run that has not come to its normal end, so finding it after run_with
    // returns shows that the stop was not taken for one.
    setup.environment.test_premature_exit_file = premature.string();
    std::vector<std::string> args{"--junit", report, "--test-threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = run_with(args, three_passing, setup);
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_TRUE(std::filesystem::exists(premature)) << c.what << ": the run did not get to its end";

    const std::string xml = read_file(report);
    // Tests that did not start are counted as errors and not as failures: {true, true, false} must
    // give errors="1", and {true, false, false} must give errors="2".
    const auto stopped = static_cast<std::size_t>(std::ranges::count(c.ended, false));
    EXPECT_NE(xml.find("<testsuites name=\"prog\" tests=\"3\" failures=\"0\" errors=\"" +
                       std::to_string(stopped) + "\""),
              std::string::npos)
        << c.what << "\n"
        << xml;
    const char* names[] = {"pass_a", "pass_b", "pass_c"};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string test = testcase_of(xml, names[i]);
      EXPECT_FALSE(test.empty()) << c.what << ": " << names[i] << " is listed\n" << xml;
      // A test that ended keeps its result, even where the line that told of it could not be
      // written: pass_b in the first case has no error element.
      if (c.ended[i]) {
        EXPECT_EQ(test.find("<error"), std::string::npos) << c.what << "\n" << test;
      } else {
        EXPECT_NE(test.find("<error message=\"the run stopped before this test started: " +
                            c.reason + "\" type=\"stopped\"/>"),
                  std::string::npos)
            << c.what << "\n"
            << test;
      }
    }
    // A stopped console run must lack the closing result line. Under --json the last event can
    // carry the reason if the stream still takes writes, so the case with the failing stream is
    // judged by its report alone.
    if (c.args.empty()) {
      EXPECT_EQ(result.out.find("\nresult: "), std::string::npos) << c.what << "\n" << result.out;
    } else if (c.failing_start) {
      const auto lines = json_lines(result.out);
      // back() on an empty vector is undefined, so the test has to end here if nothing was
      // written.
      ASSERT_FALSE(lines.empty()) << c.what;
      EXPECT_EQ(lines.back()["event"], "finished") << c.what << "\n" << result.out;
      EXPECT_EQ(lines.back()["verdict"], "failed") << c.what << "\n" << result.out;
      EXPECT_EQ(lines.back()["stopped"], c.reason) << c.what << "\n" << result.out;
    }
  }
}

// The single test passes and the report then fails. The last event can say so because the report
// is tried before that event is written: it counts one passed test and still has the verdict
// failed.
TEST_F(RunMain, TheLastEventSaysFailedWhenTheJunitReportCannotBeWritten) {
  const ScratchDirectory dir;
  planted_directory = dir.path() / "report.xml";
  const RunResult result = run_with({"--json", "--junit", planted_directory.string()}, planting);
  EXPECT_EQ(result.status, 101);
  const auto lines = json_lines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["event"], "finished") << result.out;
  EXPECT_EQ(lines.back()["verdict"], "failed") << result.out;
  EXPECT_EQ(lines.back()["passed"], 1) << result.out;
  EXPECT_TRUE(result.err.starts_with("error: cannot write the JUnit report ")) << result.err;
}

// Guards blocker_released, which the test's thread sets and the blocker's thread reads.
std::mutex blocker_mutex;
std::condition_variable blocker_changed;
bool blocker_released = false;

// The wait has no time limit, so a test that runs this body must set the flag before it joins the
// run. The body leaves bodies_run alone, which lets the test below expect 0 from pass_a and
// pass_b.
Outcome runs_until_released() {
  std::unique_lock lock(blocker_mutex);
  // The predicate also covers a release that comes before the wait begins: the body then goes on
  // at once.
  blocker_changed.wait(lock, [] { return blocker_released; });
  return {};
}

// Holds the run in the middle of one write, interrupts it from a second thread, then lets the
// write go. The order matters: the interruption has to meet a half-finished line, and the blocker
// is released after the output at the interruption has been copied.
TEST_F(RunMain, AnInterruptionEndsTheReportsAtALineBoundary) {
  static constexpr TestEntry blocker = row("blocker", runs_until_released);
  static constexpr const TestEntry* registry[] = {&blocker, &pass_a, &pass_b};
  blocker_released = false;
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  RecordingSink sink;
  // The line that announces the blocker waits for a slow reader while the interruption comes.
  sink.hold_write_containing("\"name\":\"blocker\"");
  RunSetup setup;
  setup.sink = &sink;
  RunResult result;
  // run_with returns when the run is over, so it needs a thread of its own here. result is read
  // after the join, which makes the write to it visible.
  std::thread run([&] {
    result = run_with({"--json", "--junit", report, "--test-threads", "1"}, registry, setup);
  });
  // Without this wait the interruption could come before the blocker was announced, and the
  // running list would not name it.
  ASSERT_TRUE(sink.wait_until_held(10s));

  std::atomic<bool> reported{false};
  std::thread interruption([&] {
    harness::report_interruption("SIGTERM");
    reported = true;
  });
  // Gives the interruption time to return if it did not wait for the line. A slow machine cannot
  // make the check below fail by this, as a late start of the thread also leaves reported false.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(reported) << "the interruption waits for the line being written";
  EXPECT_FALSE(std::filesystem::exists(report));
  sink.release();
  // After this join the interrupted event has been written, so the copy taken next is the whole
  // stream up to that point.
  interruption.join();
  const std::string at_interruption = sink.out();
  {
    // The flag changes under the mutex, so the blocker cannot check it, miss the notification and
    // then sleep for good.
    const std::lock_guard lock(blocker_mutex);
    blocker_released = true;
  }
  blocker_changed.notify_all();
  run.join();

  EXPECT_EQ(result.out, at_interruption) << "nothing is written after the interruption";
  EXPECT_TRUE(at_interruption.ends_with(
      "{\"type\":\"test\",\"event\":\"started\",\"name\":\"blocker\"}\n"
      "{\"type\":\"run\",\"event\":\"interrupted\",\"signal\":\"SIGTERM\","
      "\"running\":[\"blocker\"]}\n"))
      << at_interruption;
  // The three are the start of the run, the start of the blocker and the interrupted event.
  EXPECT_EQ(json_lines(at_interruption).size(), 3U) << at_interruption;
  EXPECT_EQ(bodies_run, 0) << "no test starts after the interruption";

  const std::string xml = read_file(report);
  // Each of the three tests counts as an error: the blocker as stopped while running, the other
  // two as not started.
  EXPECT_NE(xml.find("tests=\"3\" failures=\"0\" errors=\"3\""), std::string::npos) << xml;
  EXPECT_NE(testcase_of(xml, "blocker")
                .find("<error message=\"the run stopped while this test was running: interrupted "
                      "by SIGTERM\""),
            std::string::npos)
      << xml;
  for (const char* waiting : {"pass_a", "pass_b"}) {
    EXPECT_NE(testcase_of(xml, waiting)
                  .find("<error message=\"the run stopped before this test started: interrupted "
                        "by SIGTERM\""),
              std::string::npos)
        << xml;
  }

  // The run has been joined by now, so this second call finds nothing to report and must leave the
  // output as it was.
  harness::report_interruption("SIGTERM");
  EXPECT_EQ(sink.out(), at_interruption) << "with no run under way an interruption does nothing";
}

// --- End-after limit ----------------------------------------------------------------------------

// How long the waiter had left of its deadline when it started, in nanoseconds; -1 for none.
std::atomic<std::int64_t> waiter_time_left{0};

// Does what run_tool does with a tool that never ends: waits until the deadline that the harness
// gives, then returns what it has. Without a deadline it does not wait at all.
Outcome waits_until_its_deadline() {
  ++bodies_run;
  const auto deadline = harness::test_deadline();
  if (!deadline) {
    waiter_time_left = -1;
    harness::print_out("no deadline\n");
    return {};
  }
  // Taken before the wait, so it shows how much time the harness gave and not how much was left
  // over.
  waiter_time_left = (*deadline - std::chrono::steady_clock::now()).count();
  harness::print_out("waited until the deadline\n");
  // A sleep may end a little early (on Windows it does): the wait is until the clock says so.
  while (std::chrono::steady_clock::now() <= *deadline) std::this_thread::sleep_until(*deadline);
  return {};
}

// Fails once it has waited, as a check of a tool that was ended would.
Outcome waits_until_its_deadline_and_fails() {
  // The returned outcome is dropped because this body fails through harness::fail below, after the
  // deadline has passed.
  static_cast<void>(waits_until_its_deadline());
  harness::add_failure_note("what the tool printed", "half a line");
  harness::fail("the tool gave no exit code", check_place);
}

// Two integration tests outstay a limit of 250 ms, one returning normally and one failing by
// itself, beside two unit tests that pass. The console, the JUnit report and the JSON stream must
// each blame the limit.
TEST_F(RunMain, ATestPastItsEndAfterLimitFailsAndTheOthersGoOn) {
  static constexpr TestEntry waiter = [] {
    TestEntry entry = row("waiter", waits_until_its_deadline);
    entry.kind = harness::TestKind::integration;
    return entry;
  }();
  static constexpr TestEntry failing_waiter = [] {
    TestEntry entry = row("failing_waiter", waits_until_its_deadline_and_fails);
    entry.kind = harness::TestKind::integration;
    return entry;
  }();
  static constexpr const TestEntry* registry[] = {&failing_waiter, &pass_a, &pass_b, &waiter};
  // Unit tests get a deadline too, an hour away, and pass well before it.
  const std::string limits = "integration=0:0:250,unit=0:3600000:3600000";
  // A pattern, as the time taken varies. The limit is fixed: the third number of the setting, 250
  // in milliseconds, is shown as 0.250000s.
  const std::string ended_line =
      "took [0-9]+\\.[0-9]{6}s, past the end-after limit of 0\\.250000s for integration tests";

  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  RunSetup setup;
  setup.environment.test_time_limits = limits;
  const RunResult result =
      run_with({"--end-slow", "--junit", report, "--test-threads", "2"}, registry, setup);
  EXPECT_EQ(result.status, 101) << result.out;
  EXPECT_EQ(result.err, "");
  // Four, since failing_waiter is counted inside the body that it calls.
  EXPECT_EQ(bodies_run, 4);
  // The deadline counts from the start of the test, so a body that reads the clock later has at
  // most 250 ms left.
  EXPECT_LE(waiter_time_left, std::chrono::nanoseconds(250ms).count()) << "start + limit";
  for (const char* passed : {"test pass_a ... ok\n", "test pass_b ... ok\n"}) {
    EXPECT_TRUE(result.out.contains(passed)) << passed << "\n" << result.out;
  }
  // The line that says why comes first; what the body said and its notes follow.
  EXPECT_TRUE(testkit::search(result.out, "---- waiter output ----\nwaited until the deadline\n"
                                            "(\n)?test waiter " + ended_line + "\n"))
      << result.out;
  // The line about the limit stands before the body's own failure, which is kept and not replaced.
  EXPECT_TRUE(testkit::search(
      result.out, "test failing_waiter " + ended_line + "\ntest failing_waiter failed at "))
      << result.out;
  EXPECT_TRUE(result.out.contains("test failing_waiter failed at " +
                                  harness::test::report_path(check_place.file_name()) + ":" +
                                  std::to_string(check_place.line()) + ":"))
      << result.out;
  EXPECT_TRUE(result.out.contains(
      ":\nthe tool gave no exit code\n--- what the tool printed ---\nhalf a line\n"))
      << result.out;
  EXPECT_TRUE(result.out.contains("failed tests:\n    failing_waiter\n    waiter\n"))
      << result.out;
  EXPECT_TRUE(result.out.contains("result: FAILED | 2 passed, 2 failed, 0 ignored")) << result.out;

  // The JUnit report is written as for any failure, titled by the line that says why.
  const std::string xml = read_file(report);
  EXPECT_TRUE(xml.contains("tests=\"4\" failures=\"2\" errors=\"0\"")) << xml;
  EXPECT_EQ(testcase_of(xml, "pass_a").find("<failure"), std::string::npos) << xml;
  for (const char* name : {"waiter", "failing_waiter"}) {
    const std::string failure =
        "<failure message=\"test " + std::string(name) + " " + ended_line + "\"";
    EXPECT_TRUE(testkit::search(testcase_of(xml, name), failure)) << xml;
  }

  // So is the JSON stream.
  const RunResult streamed = run_with({"--end-slow", "--json", "--test-threads", "2"}, registry, setup);
  EXPECT_EQ(streamed.status, 101);
  const auto lines = json_lines(streamed.out);
  ASSERT_FALSE(lines.empty()) << streamed.out;
  EXPECT_EQ(lines.back()["event"], "finished");
  EXPECT_EQ(lines.back()["passed"], 2);
  EXPECT_EQ(lines.back()["failed"], 2);
  const auto waiter_events = events_of(lines, "waiter");
  // Just the start and the failure: warning and critical limits of 0 bring no slow event. The
  // assertion also guards the index 1 below.
  ASSERT_EQ(waiter_events.size(), 2U) << streamed.out;
  EXPECT_EQ(waiter_events[1]["event"], "failed");
  EXPECT_TRUE(testkit::matches(waiter_events[1]["message"].string(),
                                 "test waiter " + ended_line + "\n"))
      << streamed.out;
}

TEST_F(RunMain, WithoutEndSlowNoTestHasADeadline) {
  static constexpr TestEntry waiter = row("waiter", waits_until_its_deadline);
  static constexpr const TestEntry* registry[] = {&waiter};
  // One setting has an end-after number and the other has none. Without --end-slow neither may
  // give the body a deadline.
  for (const char* limits : {"unit=0:0:0", "unit=0:0"}) {
    RunSetup setup;
    setup.environment.test_time_limits = limits;
    // Cleared for each setting, so that the -1 expected below has to come from this run.
    waiter_time_left = 0;
    const RunResult result = run_with({"--show-output"}, registry, setup);
    EXPECT_EQ(result.status, 0) << limits << "\n" << result.out;
    EXPECT_EQ(waiter_time_left, -1) << limits;
    EXPECT_TRUE(result.out.contains("no deadline\n")) << limits << "\n" << result.out;
    EXPECT_FALSE(result.out.contains("end-after")) << limits << "\n" << result.out;
  }
  EXPECT_FALSE(harness::test_deadline()) << "none outside a test";
}

TEST_F(RunMain, EndSlowWithoutAnEndAfterLimitRunsNothing) {
  RunSetup setup;
  // Two numbers give a warning and a critical limit but no end-after limit, so --end-slow has
  // nothing to act on and the run is refused.
  setup.environment.test_time_limits = "integration=5000:30000";
  const RunResult result = run_with({"--end-slow"}, three_passing, setup);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("error: option '--end-slow' needs an end-after limit, but "
                                     "the setting TEST_TIME_LIMITS gives none ("))
      << result.err;
  EXPECT_EQ(bodies_run, 0);
}

// --- Registry faults -----------------------------------------------------------------------------

TEST_F(RunMain, ANullRowFailsInsteadOfCrashing) {
  static constexpr const TestEntry* registry[] = {&pass_a, nullptr};
  // The null row is counted as a failed test under a placeholder name, which is what turns the
  // status to 101.
  const RunResult result = run_with({}, registry);
  EXPECT_EQ(result.status, 101);
  EXPECT_NE(result.out.find("test (null registry row) ... FAILED"), std::string::npos)
      << result.out;
}

}  // namespace
