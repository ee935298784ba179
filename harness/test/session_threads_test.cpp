// In-process runs of the harness on its threads: worker limits, thread names, the order of the
// results, the fallback on a temporary thread limit, failed thread starts and the running-long
// notice.
#include "session_fixture.hpp"

namespace {

using namespace harness::test::session;

// --- Threads
// --------------------------------------------------------------------------------------

std::mutex concurrency_mutex;
std::condition_variable concurrency_changed;
// These counters are at namespace scope because test bodies take no arguments, and they are read
// and written only with concurrency_mutex held, by the bodies and by the test alike.
std::size_t running_now = 0;
// A high-water mark that never falls during a run. With two workers the first body sets it to 1
// and waits, the second raises it to 2 and wakes both, and the other four find it at 2 and return
// at once.
std::size_t most_running = 0;
std::size_t wanted_running = 0;

// Waits until the wanted number of tests has been running at the same time (once is enough), so
// that a harness that ran fewer at once would keep the tests waiting and fail them.
Outcome concurrent_body() {
  record_thread();
  std::unique_lock lock(concurrency_mutex);
  most_running = std::max(most_running, ++running_now);
  concurrency_changed.notify_all();
  // The predicate looks at the peak, not at running_now: another body may already have left by the
  // time a waiter wakes, and the current count would then be too low although the target had been
  // reached.
  const bool reached =
      concurrency_changed.wait_for(lock, 60s, [] { return most_running >= wanted_running; });
  // wait_for returns with the lock held again, so this is still guarded. It comes before the
  // failure, which does not return here, so that a failing body is no longer counted as running.
  --running_now;
  if (!reached) harness::fail("never reached " + std::to_string(wanted_running) + " at once");
  return {};
}

// The bodies enforce the lower bound by waiting for each other; the check of the peak after each
// run enforces the upper one.
TEST_F(RunMain, RunsEachTestOnANewThreadAndAtMostWorkerCountAtOnce) {
  // The rows are static because a constexpr array can hold only addresses of objects with static
  // storage.
  static constexpr TestEntry c1 = row("concurrent_1", concurrent_body);
  static constexpr TestEntry c2 = row("concurrent_2", concurrent_body);
  static constexpr TestEntry c3 = row("concurrent_3", concurrent_body);
  static constexpr TestEntry c4 = row("concurrent_4", concurrent_body);
  static constexpr TestEntry c5 = row("concurrent_5", concurrent_body);
  static constexpr TestEntry c6 = row("concurrent_6", concurrent_body);
  static constexpr const TestEntry* registry[] = {&c1, &c2, &c3, &c4, &c5, &c6};
  for (const std::size_t workers : {1U, 2U, 3U}) {
    // All three runs happen inside one test, so the records must start afresh each round for the
    // count of six bodies below to hold.
    reset_state();
    {
      // The inner scope releases the mutex before the run starts; the bodies lock it themselves
      // and would otherwise block for good.
      const std::lock_guard lock(concurrency_mutex);
      running_now = 0;
      most_running = 0;
      wanted_running = workers;
    }
    const RunResult result = run_with({"--test-threads", std::to_string(workers)}, registry);
    EXPECT_EQ(result.status, 0) << result.out;
    {
      const std::lock_guard lock(concurrency_mutex);
      EXPECT_EQ(most_running, workers);
    }
    const std::lock_guard lock(record_mutex);
    EXPECT_EQ(body_threads.size(), 6U);
    EXPECT_EQ(most_bodies_on_one_thread, 1) << "each test gets a new thread, also with one worker";
    // The calling thread must not appear among the recorded ones, so even a single worker does not
    // run tests in place.
    EXPECT_EQ(std::count(body_threads.begin(), body_threads.end(), std::this_thread::get_id()), 0);
  }
}

TEST_F(RunMain, NamesEachThreadAfterItsTest) {
  static constexpr TestEntry long_name =
      row("a_name_much_longer_than_fifteen_bytes", counts_and_passes);
  static constexpr TestEntry short_name = row("short", counts_and_passes);
  static constexpr const TestEntry* registry[] = {&long_name, &short_name};
  const RunResult result = run_with({}, registry);
  EXPECT_EQ(result.status, 0);
  const std::lock_guard lock(record_mutex);
  // The two threads may record their names in either order, so the comparison ignores order but
  // still counts duplicates.
  const std::multiset<std::string> seen(body_thread_names.begin(), body_thread_names.end());
  const std::size_t limit = harness::internal::thread_name_limit();
  const std::multiset<std::string> expected{
      harness::internal::shorten_thread_name(long_name.name, limit), "short"};
  EXPECT_EQ(seen, expected);
}

Outcome waits_for_the_other_to_end() {
  if (!active_sink->wait_for_out("test quick_one ... ok\n", 60s)) {
    harness::fail("quick_one was never reported");
  }
  return {};
}

// Two workers are required: with one, patient_one would hold the only place until its 60-second
// wait ran out, and quick_one could not start.
TEST_F(RunMain, ReportsTestsInTheOrderTheyEnd) {
  static constexpr TestEntry slow = row("patient_one", waits_for_the_other_to_end);
  static constexpr TestEntry quick = row("quick_one", counts_and_passes);
  static constexpr const TestEntry* registry[] = {&slow, &quick};
  const RunResult result = run_with({"--test-threads", "2"}, registry);
  EXPECT_EQ(result.status, 0) << result.out;
  const auto quick_at = result.out.find("test quick_one ... ok\n");
  const auto slow_at = result.out.find("test patient_one ... ok\n");
  // Only the slow line needs this check. If the quick line were missing, quick_at would be npos,
  // the largest value, and the comparison below would fail anyway.
  ASSERT_NE(slow_at, std::string::npos);
  EXPECT_LT(quick_at, slow_at);
}

TEST_F(RunMain, RunsATestOnItsOwnThreadWhenThreadsAreTemporarilyExhausted) {
  // The set holds the start calls that fail, counted from 0: here the first and the third.
  FailingStarter starter({0, 2}, std::errc::resource_unavailable_try_again);
  RunSetup setup;
  setup.starter = &starter;
  const RunResult result = run_with({}, three_passing, setup);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("result: ok | 3 passed, 0 failed"), std::string::npos)
      << result.out;
  const std::lock_guard lock(record_mutex);
  // Both tests whose start failed ran on the calling thread; the second got its own.
  EXPECT_EQ(std::count(body_threads.begin(), body_threads.end(), std::this_thread::get_id()), 2);
}

TEST_F(RunMain, TriesAgainOnceTheEndedTestsThreadsAreJoinedWhenThreadsAreTemporarilyExhausted) {
  // One worker: the first test runs here; the third's start fails while the second's thread is
  // still to be joined, and succeeds once it is.
  FailingStarter starter({0, 2}, std::errc::resource_unavailable_try_again);
  RunSetup setup;
  setup.starter = &starter;
  const RunResult result = run_with({"--test-threads", "1"}, three_passing, setup);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("result: ok | 3 passed, 0 failed"), std::string::npos)
      << result.out;
  // Call 0 fails and the first test runs here, call 1 starts the second, call 2 fails for the
  // third, and call 3 is its retry.
  EXPECT_EQ(starter.calls(), 4);
  const std::lock_guard lock(record_mutex);
  EXPECT_EQ(std::count(body_threads.begin(), body_threads.end(), std::this_thread::get_id()), 1);
}

// Points at a starter local to the test below, which sets it before the run and clears it
// afterwards; the body has no other way to reach it.
FailingStarter* counting_starter = nullptr;

// Passes once the harness has started the next test's thread, which it does while this one runs.
Outcome waits_for_the_next_thread() {
  ++bodies_run;
  for (int waited = 0; waited < 60'000; ++waited) {
    // The first call started this very test, so a count of 2 means that the next one's start has
    // been requested.
    if (counting_starter->calls() >= 2) return {};
    std::this_thread::sleep_for(1ms);
  }
  harness::fail("the next test's thread was never started");
}

TEST_F(RunMain, AThreadStartedAheadRunsNothingWhenTheRunStopsBeforeItsTurn) {
  static constexpr TestEntry first = row("first_waits", waits_for_the_next_thread);
  static constexpr TestEntry second = row("second", counts_and_passes);
  static constexpr const TestEntry* registry[] = {&first, &second};
  // With an empty set no start fails, so the error code goes unused and the starter only counts.
  FailingStarter starter({}, std::errc::not_enough_memory);
  counting_starter = &starter;
  RecordingSink sink;
  // Writing the first test's result line fails, which stops the run after the second thread was
  // started but before its turn.
  sink.fail_writes_containing("test first_waits");
  RunSetup setup;
  setup.sink = &sink;
  setup.starter = &starter;
  const RunResult result = run_with({"--test-threads", "1"}, registry, setup);
  counting_starter = nullptr;
  EXPECT_EQ(result.status, 101) << result.err;
  // Without this check the next one would prove little: one body would also have run if the second
  // thread had never been started.
  EXPECT_EQ(starter.calls(), 2);
  EXPECT_EQ(bodies_run, 1) << "the second test's thread ran it after the run had stopped";
}

// Only the temporary error leads to a retry or to running in place. Any other ends the run, here
// at call 1, the second test's start.
TEST_F(RunMain, StopsWhenAThreadCannotBeStartedForAnotherReason) {
  FailingStarter starter({1}, std::errc::not_enough_memory);
  RunSetup setup;
  setup.starter = &starter;
  const RunResult result = run_with({"--test-threads", "1"}, three_passing, setup);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.err, "failed to spawn thread to run test: " +
                            std::make_error_code(std::errc::not_enough_memory).message() + "\n");
  EXPECT_EQ(bodies_run, 1) << "the run stops at the failed start";
  // No summary is printed for a run cut short; the leading newline matches the text only at the
  // start of a line.
  EXPECT_EQ(result.out.find("\nresult: "), std::string::npos);
}

// --- Running long --------------------------------------------------------------------------------

Outcome runs_until_announced() {
  if (!active_sink->wait_for_out("has been running for over", 60s)) {
    harness::fail("never announced");
  }
  // Many more periods of the notice's time pass before the test ends: it is still announced once.
  std::this_thread::sleep_for(200ms);
  return {};
}

Outcome runs_a_while() {
  std::this_thread::sleep_for(200ms);
  return {};
}

TEST_F(RunMain, AnnouncesALongRunningTestOnceWhenTestsMayOverlap) {
  static constexpr TestEntry long_runner = row("long_runner", runs_until_announced);
  static constexpr const TestEntry* registry[] = {&long_runner};
  RunSetup setup;
  // The body stays for another 200 ms after the notice, twenty times this period, so a repeated
  // notice would have time to appear.
  setup.running_long_after = 10ms;
  const RunResult result = run_with({"--test-threads", "2"}, registry, setup);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(occurrences(result.out, "test long_runner has been running for over 0.010 seconds\n"),
            1U)
      << result.out;
}

TEST_F(RunMain, NeverAnnouncesWithOneWorker) {
  static constexpr TestEntry sleeper = row("sleeper", runs_a_while);
  static constexpr const TestEntry* registry[] = {&sleeper};
  RunSetup setup;
  // The body sleeps two hundred times as long as this, so a missing notice is not down to a short
  // test.
  setup.running_long_after = 1ms;
  const RunResult result = run_with({"--test-threads", "1"}, registry, setup);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find("has been running"), std::string::npos) << result.out;
}

// Ending only after the critical notice is out means that the test has passed both limits, however
// slowly the machine runs.
Outcome runs_until_its_critical_limit_is_announced() {
  // The console's "over 0.040 seconds" and the JSON stream's "seconds":0.040000 alike.
  if (!active_sink->wait_for_out("0.040", 60s)) {
    harness::fail("never announced at the critical limit");
  }
  return {};
}

// With the limits set, a test still running at its kind's warning limit and at its critical limit
// is announced at each, also with one worker, on the console and as `slow` events.
TEST_F(RunMain, AnnouncesATestAtItsWarningAndCriticalLimitsWhenTheyAreSet) {
  static constexpr TestEntry long_runner =
      row("long_runner", runs_until_its_critical_limit_is_announced);
  static constexpr const TestEntry* registry[] = {&long_runner};
  RunSetup setup;
  // Each kind has its warning and critical limit in milliseconds: 20:40 gives the 0.020 and 0.040
  // seconds expected below.
  setup.environment.test_time_limits = "unit=20:40,integration=0:0";
  const RunResult console = run_with({"--test-threads", "1"}, registry, setup);
  EXPECT_EQ(console.status, 0) << console.out;
  const std::string warning = "test long_runner has been running for over 0.020 seconds\n";
  const std::string critical = "test long_runner has been running for over 0.040 seconds\n";
  EXPECT_EQ(occurrences(console.out, warning), 1U) << console.out;
  EXPECT_EQ(occurrences(console.out, critical), 1U) << console.out;
  EXPECT_LT(console.out.find(warning), console.out.find(critical)) << console.out;
  // The total of two rules out any further notice with another time, which the two exact matches
  // above would miss.
  EXPECT_EQ(occurrences(console.out, "has been running"), 2U) << console.out;

  const RunResult json = run_with({"--json", "--test-threads", "1"}, registry, setup);
  EXPECT_EQ(json.status, 0) << json.out;
  std::vector<testkit::Value> seconds;
  for (const auto& line : events_of(json_lines(json.out), "long_runner")) {
    if (line["event"] == "slow") seconds.push_back(line["seconds"]);
  }
  // Comparing whole vectors checks the number of slow events and their order as well as their
  // times.
  EXPECT_EQ(seconds, (std::vector<testkit::Value>{0.02, 0.04})) << json.out;
}

}  // namespace
