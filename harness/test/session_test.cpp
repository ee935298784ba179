// In-process runs of the harness with a recording console and a controllable thread starter:
// the whole report, capture, colour, exit statuses, worker limits, thread names, the fallback on
// a temporary thread limit, failed thread starts, failed writes and the running-long notice.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/escape.hpp"
#include "base/files.hpp"
#include "harness/check.hpp"
#include "harness/deadline.hpp"
#include "harness/notes.hpp"
#include "harness/output.hpp"
#include "json_lines.hpp"
#include "options/usage.hpp"
#include "recording_sink.hpp"
#include "report_path.hpp"
#include "run/session.hpp"
#include "scratch_directory.hpp"
#include "system/threads.hpp"
#include "text_pattern.hpp"

namespace {

using namespace std::chrono_literals;
using harness::Outcome;
using harness::TestEntry;
using harness::internal::Environment;
using harness::internal::RunHooks;
using base::quote_text;
using harness::internal::ThreadStarter;
using harness_test::RecordingSink;

// --- State shared between the bodies below and the tests that run them --------------------------

std::atomic<int> bodies_run{0};
// Points to the sink of the run under way, so that a body can wait for text that the harness
// writes. run_with sets it and clears it and the sink is not owned here, so a body that uses it
// has to be started through run_with.
RecordingSink* active_sink = nullptr;

// Guards the two vectors below, as bodies on several workers append to them at the same time.
std::mutex record_mutex;
std::vector<std::thread::id> body_threads;
std::vector<std::string> body_thread_names;

// How many bodies ran on the calling thread. A new thread starts at 0, so a harness that reused
// threads would show more than one body on one of them.
thread_local int bodies_on_this_thread = 0;
std::atomic<int> most_bodies_on_one_thread{0};

// Notes which thread a body runs on, for the tests that ask whether threads are reused, how they
// are named and whether a body ran on the caller's thread. It has to be called from the body
// itself, because both the counter and the thread's name belong to the calling thread.
void record_thread() {
  const int on_this_thread = ++bodies_on_this_thread;
  // Raises the shared maximum without a lock. A failed exchange loads the current value into most,
  // so the loop either tries again or ends because another thread has stored as much. With 1
  // stored and 2 counted here, the exchange puts 2 in its place.
  int most = most_bodies_on_one_thread.load();
  while (on_this_thread > most &&
         !most_bodies_on_one_thread.compare_exchange_weak(most, on_this_thread)) {
  }
  const std::lock_guard lock(record_mutex);
  body_threads.push_back(std::this_thread::get_id());
  // The "(none)" keeps the names in step with the ids when the system gives no name for the
  // thread.
  body_thread_names.push_back(harness::internal::current_thread_name().value_or("(none)"));
}

// Clears what the bodies recorded. Call it between runs, when no body is running. SetUp does so
// before each test of the fixture, and a test that makes several runs and counts in each has to
// call it itself.
void reset_state() {
  bodies_run = 0;
  // This clears the counter of the calling thread alone. That is enough: other threads start at 0,
  // and the caller's own count can grow when the harness runs a body on the caller's thread.
  bodies_on_this_thread = 0;
  most_bodies_on_one_thread = 0;
  const std::lock_guard lock(record_mutex);
  body_threads.clear();
  body_thread_names.clear();
}

// --- Rows -------------------------------------------------------------------------------------

constexpr std::source_location check_place = std::source_location::current();

// The default argument is evaluated where row is called, so each entry gets the place of its own
// declaration as its source place. Fields that are not named here keep their defaults; rows that
// need a kind, an ignore flag or an expected failure set it afterwards in a lambda.
constexpr TestEntry row(std::string_view name, harness::TestBody body,
                        std::source_location where = std::source_location::current()) {
  return TestEntry{.name = name,
                   .body = body,
                   .source_path = where.file_name(),
                   .start_line = where.line(),
                   .start_col = where.column()};
}

// Writes a row's place as path:line:column, the form in which the report names a test whose body
// returned an error or threw.
std::string place_of(const TestEntry& entry) {
  return std::string(entry.source_path) + ":" + std::to_string(entry.start_line) + ":" +
         std::to_string(entry.start_col);
}

// The printed text is what the capture tests look for: in the section of passed tests, ahead of
// the result line, or nowhere.
Outcome passes_and_prints() {
  ++bodies_run;
  harness::print_out("passes_first says hi\n");
  return {};
}

// Fails with actual 2 and expected 3. The fixed check_place is handed over so that the tests can
// work out the path, line and column that the report must show.
Outcome fails_equality() {
  ++bodies_run;
  const int sum = 1 + 1;
  harness::check_eq(sum, 3, "one and one make three", check_place);
  return {};
}

// Fails by its return value and not by a check, so the report has no place of a check and gives
// the place of the test.
Outcome returns_error() {
  ++bodies_run;
  return std::unexpected(std::string("the body says no"));
}

// Fails by an exception that leaves the body. The harness has to catch it, report its text and go
// on with the other tests.
Outcome throws_runtime_error() {
  ++bodies_run;
  throw std::runtime_error("boom");
}

// The plain passing body: it leaves a count and a thread record, and prints nothing that could
// disturb a comparison of output.
Outcome counts_and_passes() {
  ++bodies_run;
  record_thread();
  return {};
}

constexpr TestEntry passes_first = row("passes_first", passes_and_prints);
constexpr TestEntry zeta_fails = row("zeta_fails", fails_equality);
// The lambda runs at compile time, which lets the row be changed after row() has made it and still
// be constexpr.
constexpr TestEntry gamma_ignored = [] {
  TestEntry entry = row("gamma_ignored", counts_and_passes);
  entry.ignore = true;
  entry.ignore_message = "needs a network";
  return entry;
}();
constexpr TestEntry alpha_returns_error = row("alpha_returns_error", returns_error);
constexpr TestEntry beta_throws = row("beta_throws", throws_runtime_error);

// The order is not alphabetical on purpose of the checks: failure sections follow zeta, alpha,
// beta as the tests ran, while the closing list is sorted as alpha, beta, zeta. The two orders can
// be told apart only with such a registry.
constexpr const TestEntry* mixed[] = {&passes_first, &zeta_fails, &gamma_ignored,
                                      &alpha_returns_error, &beta_throws};

constexpr TestEntry pass_a = row("pass_a", counts_and_passes);
constexpr TestEntry pass_b = row("pass_b", counts_and_passes);
constexpr TestEntry pass_c = row("pass_c", counts_and_passes);
constexpr const TestEntry* three_passing[] = {&pass_a, &pass_b, &pass_c};

// --- Running ----------------------------------------------------------------------------------

struct RunResult {
  // A value that no run here is expected to return, so a result that was not filled in cannot pass
  // for 0 or 101.
  int status = -1;
  std::string out;
  std::string err;
};

// Fixes the number of processors at 2, so that the default number of workers and the number named
// in the usage text do not depend on the machine.
Environment plain_environment() {
  Environment environment;
  environment.processors = 2;
  return environment;
}

// What a test may change about a run. The two pointers are not owned and must outlive the call;
// null asks run_with for its default, which is the system's thread starter or a sink of its own.
struct RunSetup {
  Environment environment = plain_environment();
  ThreadStarter* starter = nullptr;
  // Long enough that ordinary bodies here end before it, so the notice does not turn up in reports
  // that are compared as text.
  std::chrono::milliseconds running_long_after = 60s;
  RecordingSink* sink = nullptr;
  harness::ProgramInfo program{};
};

// Runs the harness once in this process and returns its status with what it wrote. setup comes by
// value, so one RunSetup can serve several runs, as the tests of warnings and of the epilogue use
// it.
RunResult run_with(std::vector<std::string> arguments, harness::Registry registry,
                   RunSetup setup = {}) {
  RecordingSink own_sink;
  // A test hands in its own sink when it has to make writes fail, hold a write or look at the
  // output while the run goes on.
  RecordingSink& sink = setup.sink != nullptr ? *setup.sink : own_sink;
  active_sink = &sink;
  // Element 0 is the program's path, as in argv. The usage text shows it whole, and the JUnit
  // report shows its last part, prog.
  arguments.insert(arguments.begin(), "/bin/prog");
  const RunHooks hooks{
      sink, setup.starter != nullptr ? *setup.starter : harness::internal::system_thread_starter(),
      setup.running_long_after};
  const int status =
      harness::internal::run_main(arguments, registry, setup.environment, hooks, setup.program);
  // own_sink ends with this call, so the pointer must not outlive it.
  active_sink = nullptr;
  return {status, sink.out(), sink.err()};
}

// The time taken is the one part of the report that changes from run to run.
std::string without_time(const std::string& text) {
  // Turns "| 0.01s" at the end of a line into "| Ts", so that the whole report can be compared as
  // one text.
  return test_text::replace_all(text, "\\| [0-9]+\\.[0-9]{2}s\n", "| Ts\n");
}

// Steps on by one character after each find, so overlapping matches count as well: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class RunMain : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
};

// --- The report ----------------------------------------------------------------------------------

TEST_F(RunMain, WritesTheWholeReportInItsLayout) {
  // One worker makes the order of the result lines and of the failure sections that of the
  // registry.
  const RunResult result = run_with({"--test-threads", "1"}, mixed);
  // Built from the same constant that the body hands to its check, so the expected text follows
  // when lines of this file move.
  const std::string check_at = harness_test::report_path(check_place.file_name()) + ":" +
                               std::to_string(check_place.line()) + ":" +
                               std::to_string(check_place.column());
  EXPECT_EQ(without_time(result.out),
            "running 5 tests\n"
            "test passes_first ... ok\n"
            "test zeta_fails ... FAILED\n"
            "test gamma_ignored ... ignored, needs a network\n"
            "test alpha_returns_error ... FAILED\n"
            "test beta_throws ... FAILED\n"
            "\n"
            "failures:\n"
            "\n"
            "---- zeta_fails output ----\n"
            "test zeta_fails failed at " +
                check_at +
                ":\n"
                "one and one make three\n"
                "actual:   2\n"
                "expected: 3\n"
                "\n"
                "---- alpha_returns_error output ----\n"
                "test alpha_returns_error failed: its body returned an error (test at " +
                place_of(alpha_returns_error) +
                "):\n"
                "the body says no\n"
                "\n"
                "---- beta_throws output ----\n"
                "test beta_throws failed: its body threw an exception (test at " +
                place_of(beta_throws) +
                "):\n"
                "boom\n"
                "\n"
                "failed tests:\n"
                "    alpha_returns_error\n"
                "    beta_throws\n"
                "    zeta_fails\n"
                "\n"
                "result: FAILED | 1 passed, 3 failed, 1 ignored, 0 measured, 0 filtered out | Ts\n");
  EXPECT_EQ(result.err, "") << "capture is on: nothing may reach the console's standard error";
  EXPECT_EQ(result.status, 101);
  // Four of five, because the ignored row does not run its body.
  EXPECT_EQ(bodies_run, 4) << "a failed test must not stop the others";
}

TEST_F(RunMain, ExitStatusFollowsTheFailures) {
  // closing holds the last line up to the time taken, which differs from run to run.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* closing;
  };
  // Each case selects from the same five rows. For "--include-ignored --skip s", the four names
  // that contain an s drop out and gamma_ignored is left to run and pass. "--exact zeta" matches
  // nothing, although zeta_fails contains it, and a run without tests still ends with 0.
  const Case cases[] = {
      {{}, 101, "result: FAILED | 1 passed, 3 failed, 1 ignored, 0 measured, 0 filtered out"},
      {{"passes_first"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 4 filtered out"},
      {{"gamma"}, 0, "result: ok | 0 passed, 0 failed, 1 ignored, 0 measured, 4 filtered out"},
      {{"--ignored"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 4 filtered out"},
      {{"--include-ignored", "--skip", "s"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 4 filtered out"},
      {{"nothing_matches"},
       0,
       "result: ok | 0 passed, 0 failed, 0 ignored, 0 measured, 5 filtered out"},
      {{"--exact", "zeta"},
       0,
       "result: ok | 0 passed, 0 failed, 0 ignored, 0 measured, 5 filtered out"},
      {{"--exact", "zeta_fails"},
       101,
       "result: FAILED | 0 passed, 1 failed, 0 ignored, 0 measured, 4 filtered out"},
  };
  for (const Case& c : cases) {
    const RunResult result = run_with(c.args, mixed);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
    EXPECT_NE(result.out.find(c.closing), std::string::npos)
        << testing::PrintToString(c.args) << "\n"
        << result.out;
  }
}

TEST_F(RunMain, QuietPrintsOneCharacterPerTest) {
  const RunResult result = run_with({"--test-threads", "1", "-q"}, mixed);
  // The marks follow the registry, as there is one worker: a dot for the pass, F for zeta, i for
  // the ignored row, then F for alpha and for beta.
  EXPECT_TRUE(result.out.starts_with("running 5 tests\n.FiFF\n\nfailures:\n")) << result.out;
  EXPECT_EQ(result.out.find("test passes_first ... ok"), std::string::npos);
  EXPECT_NE(result.out.find("\nfailed tests:\n    alpha_returns_error\n"), std::string::npos);
  EXPECT_NE(result.out.find("result: FAILED | 1 passed, 3 failed"), std::string::npos);
}

TEST_F(RunMain, QuietBreaksTheLineOfMarks) {
  // The three are static and filled one after the other, since each refers to the one before: a
  // row views the text of a name, and the registry points to rows. Appending to a vector may move
  // its elements, so a level has to be complete before the next one refers to it.
  static std::vector<std::string> names;
  static std::vector<TestEntry> rows;
  static std::vector<const TestEntry*> registry;
  // Keeps a repeated execution of this test in one process from adding the rows a second time.
  if (names.empty()) {
    // One more than fits on a line of 80 marks, so exactly one mark goes to the second line.
    // Starting at 100 gives names of equal length, from many_100 to many_180.
    for (int i = 0; i < 81; ++i) names.push_back("many_" + std::to_string(100 + i));
    for (const std::string& name : names)
      rows.push_back(TestEntry{.name = name, .body = counts_and_passes});
    for (const TestEntry& entry : rows) registry.push_back(&entry);
  }
  const RunResult result = run_with({"--quiet"}, registry);
  // The number of workers does not matter here: each test passes, so the marks are alike in
  // whatever order they come.
  EXPECT_TRUE(result.out.starts_with("running 81 tests\n" + std::string(80, '.') + "\n.\n"))
      << result.out;
  EXPECT_EQ(result.status, 0);
}

// --- Capture
// ---------------------------------------------------------------------------------------

TEST_F(RunMain, CapturesOutputUnlessToldNotTo) {
  // captured tells whether a test's output is held back until its result is known.
  // passed_output_shown tells whether the report then prints it for tests that passed, so it has a
  // meaning only together with capture.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> nocapture_setting;
    bool captured;
    bool passed_output_shown;
  };
  // The setting's value counts and not just its presence: "0" leaves capture on and "1" turns it
  // off. In the last case there is nothing held back for --show-output to print, so the output
  // appears as without that option.
  const Case cases[] = {
      {"default", {}, std::nullopt, true, false},
      {"--show-output", {"--show-output"}, std::nullopt, true, true},
      {"TEST_NOCAPTURE=0", {}, "0", true, false},
      {"--nocapture", {"--nocapture"}, std::nullopt, false, false},
      {"TEST_NOCAPTURE=1", {}, "1", false, false},
      {"--nocapture --show-output", {"--nocapture", "--show-output"}, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    RunSetup setup;
    setup.environment.test_nocapture = c.nocapture_setting;
    std::vector<std::string> args = c.args;
    // One worker and two named tests make the positions comparable: passes_first prints and is
    // reported before zeta_fails starts.
    args.insert(args.end(), {"--test-threads", "1", "passes_first", "zeta_fails"});
    const RunResult result = run_with(args, mixed, setup);
    const auto hello = result.out.find("passes_first says hi\n");
    const auto line = result.out.find("test passes_first ... ok\n");
    // Where the failure message goes is what separates the modes: into the report on standard
    // output with capture, straight to standard error without it.
    const bool failure_on_stderr =
        result.err.find("test zeta_fails failed at") != std::string::npos;
    if (c.captured) {
      EXPECT_FALSE(failure_on_stderr) << c.what;
      EXPECT_NE(result.out.find("---- zeta_fails output ----\ntest zeta_fails failed at"),
                std::string::npos)
          << c.what;
      if (c.passed_output_shown) {
        EXPECT_NE(result.out.find("\noutput of passed tests:\n\n---- passes_first output ----\n"
                                  "passes_first says hi\n"),
                  std::string::npos)
            << c.what << "\n"
            << result.out;
      } else {
        // Printing nothing of a passed test is the default; its text must not be found anywhere on
        // standard output.
        EXPECT_EQ(hello, std::string::npos) << c.what;
      }
    } else {
      EXPECT_TRUE(failure_on_stderr) << c.what << ": " << result.err;
      // npos is the largest value of its type, so the comparison of positions below would tell
      // nothing if the text were missing.
      ASSERT_NE(hello, std::string::npos) << c.what;
      EXPECT_LT(hello, line) << c.what << ": uncaptured output comes as the test runs";
      // Without capture there are no sections of held output. The closing list of failed tests is
      // still printed.
      EXPECT_EQ(result.out.find("output ----"), std::string::npos) << c.what;
      EXPECT_NE(result.out.find("\nfailed tests:\n    zeta_fails\n"), std::string::npos) << c.what;
    }
    EXPECT_EQ(result.status, 101) << c.what;
  }
}

// --- Colour
// ------------------------------------------------------------------------------------------

TEST_F(RunMain, ColoursOnlyWhereAskedAndPossible) {
  // color_works is what the sink answers about its ability to show colour, and terminal is what
  // the environment says of standard output. Automatic colour needs both, and NO_COLOR unset.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool terminal;
    std::optional<std::string> no_color;
    bool color_works;
    bool expect_color;
  };
  // An option decides over the surroundings: "always" colours in spite of NO_COLOR and of a
  // terminal without escapes, and "never" prints plain text on a terminal that could show colour.
  // Both ways of writing the option's value are used.
  const Case cases[] = {
      {"auto, not a terminal", {}, false, std::nullopt, true, false},
      {"auto, terminal", {}, true, std::nullopt, true, true},
      {"auto, terminal, NO_COLOR", {}, true, "1", true, false},
      {"auto, terminal without escapes", {}, true, std::nullopt, false, false},
      {"always", {"--color", "always"}, false, "1", true, true},
      {"always, terminal without escapes", {"--color=always"}, true, std::nullopt, false, true},
      {"never, terminal", {"--color", "never"}, true, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    sink.set_color_works(c.color_works);
    RunSetup setup;
    setup.sink = &sink;
    setup.environment.stdout_is_terminal = c.terminal;
    setup.environment.no_color = c.no_color;
    std::vector<std::string> args = c.args;
    args.emplace_back("passes_first");
    const RunResult result = run_with(args, mixed, setup);
    // Compares two truths, so one line covers both outcomes: the green "ok" is there exactly when
    // colour is expected.
    EXPECT_EQ(result.out.find("test passes_first ... \x1b[32mok\x1b[0m\n") != std::string::npos,
              c.expect_color)
        << c.what;
    // The second check looks for an escape character anywhere, so that colour in another part of a
    // plain report would be noticed too.
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.expect_color) << c.what;
  }
}

// --- Command line and settings -------------------------------------------------------------------

TEST_F(RunMain, ACommandLineFaultRunsNothing) {
  // Unknown options, bad, missing and unwanted values, a repeated option and two options that
  // exclude each other. In the last case the fault stands between a valid filter and --list, and
  // neither of them may take effect.
  const std::vector<std::vector<std::string>> cases{
      {"--bogus"},
      {"--test-threads", "0"},
      {"--skip"},
      {"--list=yes"},
      {"--ignored", "--include-ignored"},
      {"-q", "-q"},
      {"--color", "red"},
      {"passes_first", "--nope", "--list"},
  };
  for (const auto& args : cases) {
    // Several runs in one test: without this, a body that one case ran by mistake would be counted
    // against those after it as well.
    reset_state();
    const RunResult result = run_with(args, mixed);
    EXPECT_EQ(result.status, 101) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "") << testing::PrintToString(args);
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    // One newline means one line: the message is complete and nothing, such as the usage text,
    // follows it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(bodies_run, 0) << testing::PrintToString(args);
  }
}

// The option takes the place of the setting altogether: with --test-threads given, the bad value
// of TEST_THREADS is not even an error.
TEST_F(RunMain, ABadWorkerSettingRunsNothingUnlessTheOptionOverridesIt) {
  RunSetup setup;
  setup.environment.test_threads = "zero";
  const RunResult bad = run_with({"passes_first"}, mixed, setup);
  EXPECT_EQ(bad.status, 101);
  EXPECT_EQ(bad.err,
            "error: invalid value 'zero' for the setting TEST_THREADS: expected a whole number "
            "greater than 0\n");
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bodies_run, 0);

  const RunResult overridden = run_with({"--test-threads", "1", "passes_first"}, mixed, setup);
  EXPECT_EQ(overridden.status, 0) << overridden.err;
  // The refused run above left the count at 0, so the single body is that of the second run.
  EXPECT_EQ(bodies_run, 1);
}

// The listing keeps registry order and includes ignored tests unless the options filter them out.
// The total is worded by its number: "5 tests" but "1 test".
TEST_F(RunMain, ListsWithoutRunning) {
  const RunResult all = run_with({"--list"}, mixed);
  EXPECT_EQ(all.out,
            "passes_first: test\nzeta_fails: test\ngamma_ignored: test\nalpha_returns_error: test\n"
            "beta_throws: test\n\n5 tests, 0 benchmarks\n");
  EXPECT_EQ(all.status, 0);
  const RunResult ignored = run_with({"--list", "--ignored"}, mixed);
  EXPECT_EQ(ignored.out, "gamma_ignored: test\n\n1 test, 0 benchmarks\n");
  // Filters work together: --exact picks one name, and --skip=x removes nothing because that name
  // has no x.
  const RunResult filtered = run_with({"--list", "--exact", "beta_throws", "--skip=x"}, mixed);
  EXPECT_EQ(filtered.out, "beta_throws: test\n\n1 test, 0 benchmarks\n");
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, HelpRunsNothing) {
  // Help goes before the other option: with --list beside it, the usage text is printed and no
  // list.
  const RunResult result = run_with({"--list", "--help"}, mixed);
  EXPECT_TRUE(result.out.starts_with("Usage: /bin/prog [OPTIONS] [FILTER...]\n")) << result.out;
  // The 2 comes from plain_environment and not from the machine that runs this test.
  EXPECT_NE(result.out.find("on this machine it is 2."), std::string::npos);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, HelpEndsWithTheProgramsEpilogueAndNothingElseShowsIt) {
  RunSetup setup;
  setup.program.help_epilogue = "The widget tester.\nIt leaves its files in /var/widgets.\n";
  const RunResult help = run_with({"--help"}, mixed, setup);
  EXPECT_EQ(help.status, 0);
  // The expected text is built with the harness's own usage_text, so this test fixes just what
  // comes after it: an empty line and then the epilogue, unchanged.
  EXPECT_EQ(help.out, harness::internal::usage_text("/bin/prog", 2) + "\n" +
                          setup.program.help_epilogue);
  // The same setup serves a listing and a real run, to show that the epilogue belongs to the help
  // alone.
  const RunResult listed = run_with({"--list"}, mixed, setup);
  const RunResult ran = run_with({"passes_first"}, mixed, setup);
  for (const RunResult* result : {&listed, &ran}) {
    EXPECT_EQ(result->out.find("widget"), std::string::npos) << result->out;
    EXPECT_EQ(result->err, "");
  }
}

// --- Failed writes ------------------------------------------------------------------------------

TEST_F(RunMain, AnUnwritableReportEndsWithAnErrorLine) {
  // bodies is the number of test bodies that had run when the write failed, which shows how far
  // the run came before it stopped.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> fail_containing;  // nothing: every write fails
    std::string err;
    int bodies;
  };
  const std::string no_space = "No space left on device\n";
  // With one worker, the failing line of pass_b comes after pass_a and pass_b have run, so the
  // count is 2. The opening line fails before any test has started, which gives 0, and the closing
  // line fails after the three have run. A listing and the usage text name what was being written
  // in their own words.
  const Case cases[] = {
      {"report from the start",
       {"pass"},
       std::nullopt,
       "error: io error when writing the report: " + no_space,
       0},
      {"a result line",
       {"--test-threads", "1", "pass"},
       "test pass_b",
       "error: io error when writing the report: " + no_space,
       2},
      {"the closing line",
       {"pass"},
       "\nresult: ",
       "error: io error when writing the report: " + no_space,
       3},
      {"listing", {"--list"}, std::nullopt, "error: io error when listing tests: " + no_space, 0},
      {"usage text",
       {"--help"},
       std::nullopt,
       "error: io error when writing the usage text: " + no_space,
       0},
  };
  for (const Case& c : cases) {
    reset_state();
    RecordingSink sink;
    if (c.fail_containing) {
      sink.fail_writes_containing(*c.fail_containing);
    } else {
      // With no text to look for, each write to standard output fails, beginning with the first.
      sink.fail_all_out();
    }
    RunSetup setup;
    setup.sink = &sink;
    const RunResult result = run_with(c.args, three_passing, setup);
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(bodies_run, c.bodies) << c.what << ": no test starts after a failed write";
    // A report that lost a line must not end like a complete one.
    EXPECT_EQ(result.out.find("\nresult: "), std::string::npos) << c.what;
  }
}

// Does not count itself in bodies_run; its printed text is what the sink below refuses.
Outcome prints_body_output() {
  harness::print_out("BODY-OUTPUT\n");
  return {};
}

// The body itself passes, since the failed write is not its fault. The run fails all the same,
// because output that the caller asked for was lost.
TEST_F(RunMain, UncapturedOutputThatCannotBeWrittenFailsTheRun) {
  static constexpr TestEntry printing = row("printing", prints_body_output);
  static constexpr const TestEntry* registry[] = {&printing};
  RecordingSink sink;
  sink.fail_writes_containing("BODY-OUTPUT");
  RunSetup setup;
  setup.sink = &sink;
  const RunResult result = run_with({"--nocapture"}, registry, setup);
  // One passed and none failed, yet FAILED: the verdict also takes in errors that belong to no
  // test.
  EXPECT_NE(result.out.find("result: FAILED | 1 passed, 0 failed"), std::string::npos)
      << "the verdict agrees with the status\n"
      << result.out;
  EXPECT_EQ(result.err,
            "error: io error when writing the output of a test: No space left on device\n");
  EXPECT_EQ(result.status, 101);
}

// --- Durations and time limits ------------------------------------------------------------------

// Takes at least a few milliseconds, so that a limit of 0 is always past.
Outcome sleeps_briefly() {
  ++bodies_run;
  std::this_thread::sleep_for(3ms);
  return {};
}

// Runs one body of a few milliseconds under limits of 0 or of an hour, so that each outcome is
// certain whatever the speed of the machine.
TEST_F(RunMain, ShowsDurationsAndFailsSlowTestsOnlyWhenAsked) {
  static constexpr TestEntry sleeper = row("sleeper", sleeps_briefly);
  static constexpr const TestEntry* registry[] = {&sleeper, &gamma_ignored};
  // An hour in milliseconds, the unit of the setting: far beyond what the body takes.
  const std::string hour = "3600000";
  // The setting reads kind=warning:critical. A time past the first number is marked slow, and past
  // the second very slow.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string limits;
    std::string line;  // a pattern (text_pattern.hpp) for the sleeper's result line
    int status;
  };
  // "unit=0:3600000" is past the warning limit alone, hence slow; "unit=0:0" is past both, hence
  // very slow. --fail-slow shows the durations as well, and fails a test at the critical limit but
  // not at the warning limit. Limits set for other kinds leave a unit test unmarked.
  const Case cases[] = {
      {"no option", {}, "unit=0:0", "test sleeper \\.\\.\\. ok\n", 0},
      {"fast enough", {"--durations"}, "unit=" + hour + ":" + hour,
       "test sleeper \\.\\.\\. ok \\([0-9]+\\.[0-9]{3}s\\)\n", 0},
      {"slow", {"--durations"}, "unit=0:" + hour,
       "test sleeper \\.\\.\\. ok \\([0-9]+\\.[0-9]{3}s, slow\\)\n", 0},
      {"very slow", {"--durations"}, "unit=0:0",
       "test sleeper \\.\\.\\. ok \\([0-9]+\\.[0-9]{3}s, very slow\\)\n", 0},
      {"other kinds' limits do not apply", {"--durations"},
       "integration=0:0,doc=0:0,other=0:0,unit=" + hour + ":" + hour,
       "test sleeper \\.\\.\\. ok \\([0-9]+\\.[0-9]{3}s\\)\n", 0},
      {"fail slow, fast enough", {"--fail-slow"}, "unit=0:" + hour,
       "test sleeper \\.\\.\\. ok \\([0-9]+\\.[0-9]{3}s, slow\\)\n", 0},
      {"fail slow, too slow", {"--fail-slow"}, "unit=0:0",
       "test sleeper \\.\\.\\. FAILED \\([0-9]+\\.[0-9]{3}s, very slow\\)\n", 101},
  };
  for (const Case& c : cases) {
    RunSetup setup;
    setup.environment.test_time_limits = c.limits;
    const RunResult result = run_with(c.args, registry, setup);
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.out;
    // The pattern ends in a newline right after the mark, so a mark that should not be there makes
    // the search fail.
    EXPECT_TRUE(test_text::search(result.out, c.line)) << c.what << "\n" << result.out;
    EXPECT_NE(result.out.find("test gamma_ignored ... ignored, needs a network\n"),
              std::string::npos)
        << c.what << ": an ignored test has no time\n"
        << result.out;
    EXPECT_EQ(result.err, "") << c.what;
  }

  // The same too-slow run once more, this time for the text of the failure. The body has nothing
  // to say about it, so the section holds the harness's own line.
  RunSetup too_slow;
  too_slow.environment.test_time_limits = "unit=0:0";
  const RunResult failed = run_with({"--fail-slow"}, registry, too_slow);
  // The failure gives the time with six decimals, where the result line has three.
  EXPECT_TRUE(test_text::search(failed.out,
                                "---- sleeper output ----\ntest sleeper took [0-9]+\\.[0-9]{6}s, "
                                "longer than the critical limit of 0\\.000000s for unit tests\n"))
      << failed.out;
  EXPECT_NE(failed.out.find("result: FAILED | 0 passed, 1 failed, 1 ignored"), std::string::npos)
      << failed.out;
}

// The setting is read and refused before the first line of the report, so standard output stays
// empty.
TEST_F(RunMain, AMalformedTimeLimitSettingRunsNothing) {
  RunSetup setup;
  setup.environment.test_time_limits = "unit=fast";
  const RunResult result = run_with({"--durations"}, three_passing, setup);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with(
      "error: invalid value 'unit=fast' for the setting TEST_TIME_LIMITS: expected "))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(bodies_run, 0);
}

// --- JUnit report -------------------------------------------------------------------------------

using test_scratch::ScratchDirectory;
using test_scratch::read_file;

TEST_F(RunMain, WritesTheJunitReportWhenTheRunEnds) {
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  {
    // The stream is a temporary and closes at the end of the statement, so the old file is
    // complete on disk before the run starts. It is there to show that a report takes the place of
    // an earlier one.
    std::ofstream(report) << "an older report";
  }
  const RunResult result =
      run_with({"--junit", report, "--test-threads", "1", "--skip", "alpha"}, mixed);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.err, "");
  const std::string xml = read_file(report);
  // Four of the five rows are left after --skip; zeta_fails and beta_throws are the two failures.
  // Failures that a test caused are not counted under errors.
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"prog\" "
                              "tests=\"4\" failures=\"2\" errors=\"0\" time=\""))
      << xml;
  const auto passes = xml.find("<testcase name=\"passes_first\" classname=\"prog\" time=\"");
  const auto zeta = xml.find("<testcase name=\"zeta_fails\"");
  const auto gamma = xml.find("<testcase name=\"gamma_ignored\"");
  const auto beta = xml.find("<testcase name=\"beta_throws\"");
  EXPECT_TRUE(passes < zeta && zeta < gamma && gamma < beta) << "registry order\n" << xml;
  EXPECT_EQ(xml.find("alpha_returns_error"), std::string::npos) << "filtered out\n" << xml;
  EXPECT_NE(xml.find("<skipped message=\"needs a network\"/>"), std::string::npos) << xml;
  // The message attribute holds what the check said, while the text of the element opens with the
  // full failure line and its place.
  EXPECT_NE(xml.find("<failure message=\"one and one make three\" type=\"failure\">test zeta_fails "
                     "failed at "),
            std::string::npos)
      << "titled by what the check said\n"
      << xml;
  EXPECT_NE(xml.find("one and one make three\nactual:   2\nexpected: 3\n</failure>"),
            std::string::npos)
      << xml;
  // The one name left also shows that no helper file of the writing stays behind.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"}) << "nothing left beside it";

  // Writes over the first report, with the option's value after an equals sign this time.
  const RunResult passing = run_with({"--junit=" + report, "passes_first"}, mixed);
  EXPECT_EQ(passing.status, 0);
  EXPECT_NE(read_file(report).find("tests=\"1\" failures=\"0\""), std::string::npos);
}

// What the program says of the run reaches the two reports that a CI server shows, in order and
// escaped as each format escapes text; a program that says nothing adds nothing to either.
TEST_F(RunMain, TheProgramsPropertiesGoToTheJunitSuiteAndTheJsonRunStart) {
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  RunSetup setup;
  // The value holds what the two formats treat differently: backslashes, quotes, angle brackets
  // and an ampersand. The second value is text in UTF-8 beyond ASCII, which must come through as
  // it is.
  setup.program.properties = {{"tool_under_test", "C:\\tools\\\"mg\" <1>&.exe"},
                              {"second", "\xC3\xA9t\xC3\xA9"}};
  const RunResult result =
      run_with({"--json", "--junit", report, "--test-threads", "1", "passes_first"}, mixed,
               std::move(setup));
  EXPECT_EQ(result.status, 0) << result.err;
  // Taken as raw text and not as a parsed object, because the order of the members is part of what
  // is checked.
  const std::string first_line = result.out.substr(0, result.out.find('\n'));
  // JSON needs escapes for the backslash and the quote, and leaves the angle brackets and the
  // ampersand as they are.
  EXPECT_EQ(first_line, R"({"type":"run","event":"started","tests":1,"filtered_out":4,"workers":1,)"
                        R"("properties":{"tool_under_test":"C:\\tools\\\"mg\" <1>&.exe",)"
                        "\"second\":\"\xC3\xA9t\xC3\xA9\"}}")
      << "the properties come last, in the program's order";
  EXPECT_EQ(test_json::Value::parse(first_line)["properties"]["second"], "\xC3\xA9t\xC3\xA9")
      << "one JSON object";
  const std::string xml = read_file(report);
  // XML has it the other way round: the quote, the angle brackets and the ampersand become
  // entities, and the backslashes stay.
  EXPECT_NE(xml.find("\">\n    <properties>\n"
                     "      <property name=\"tool_under_test\" "
                     "value=\"C:\\tools\\&quot;mg&quot; &lt;1&gt;&amp;.exe\"/>\n"
                     "      <property name=\"second\" value=\"\xC3\xA9t\xC3\xA9\"/>\n"
                     "    </properties>\n    <testcase name=\"passes_first\""),
            std::string::npos)
      << "the first element of the testsuite\n"
      << xml;
}

TEST_F(RunMain, WritesTheProgramsWarningsBeforeAnythingElse) {
  RunSetup setup;
  setup.program.warnings = {"warning: one", "warning: two"};
  // The setup is copied here because the second run needs it again. A refused command line does
  // not hold the warnings back: they stand before its error.
  const RunResult refused = run_with({"--no-such-option"}, mixed, setup);
  EXPECT_EQ(refused.status, 101);
  EXPECT_TRUE(refused.err.starts_with("warning: one\nwarning: two\nerror: ")) << refused.err;
  const RunResult passing = run_with({"passes_first"}, mixed, std::move(setup));
  EXPECT_EQ(passing.status, 0);
  // Warnings go to standard error alone and leave the status at 0.
  EXPECT_EQ(passing.err, "warning: one\nwarning: two\n");
  EXPECT_TRUE(passing.out.starts_with("running 1 test\n")) << passing.out;
}

// A directory that a test makes where the report is to go, as anything else could while the run
// is under way: the place was fine when the run started, and fails when the report is written.
std::filesystem::path planted_directory;

// Passes as a test and spoils the place of the report, so the fault shows when the report is
// written and not in the checks made before the run.
Outcome plants_a_directory_at_the_report() {
  ++bodies_run;
  // Makes the report's own path a directory. The entry inside it gives the test something to
  // compare afterwards, to see that nothing was added.
  std::filesystem::create_directories(planted_directory / "inside");
  return {};
}

constexpr TestEntry plants = row("plants_a_directory", plants_a_directory_at_the_report);
constexpr const TestEntry* planting[] = {&plants};

TEST_F(RunMain, AJunitReportThatCannotBeWrittenIsAnErrorAfterTheConsoleReport) {
  const ScratchDirectory dir;
  // Has to be set before the run, since the body reads it to know where to make the directory.
  planted_directory = dir.path() / "report.xml";
  const RunResult result = run_with({"--junit", planted_directory.string()}, planting);
  EXPECT_EQ(result.status, 101);
  // The closing line already knows of the fault: its one test passed and the verdict is FAILED, in
  // agreement with the status.
  EXPECT_NE(result.out.find("\nresult: FAILED | 1 passed, 0 failed"), std::string::npos)
      << result.out;
  const std::string prefix = "error: cannot write the JUnit report " +
                             base::quote_text(planted_directory.string(), '\'') + ": ";
  EXPECT_TRUE(result.err.starts_with(prefix)) << result.err;
  // The 1 is for the newline at the end, so this asks for at least one character of a reason
  // between prefix and newline.
  EXPECT_GT(result.err.size(), prefix.size() + 1) << "the system's error follows";
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"}) << "no partial file is left";
  // Lists the planted directory: its one entry is the one that the body made, so no part of the
  // report was put into it.
  EXPECT_EQ(std::vector<std::string>{"inside"}, [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(planted_directory)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }()) << "nothing written into the directory";
}

// A close that fails is the only news of a write that the system could not complete: for each
// file the run writes, it is an error, of the report at the end and of a protocol file before
// anything runs.
TEST_F(RunMain, AFailingCloseOfAnyFileTheRunWritesIsAnError) {
  const ScratchDirectory dir;
  // The directory reports does not exist yet. Having the report alone in it lets the fault be
  // aimed by the directory's path, whatever name the file has while it is being written.
  const std::string report = (dir.path() / "reports" / "r.xml").string();
  const std::string marker = (dir.path() / "marker").string();
  const std::string status = (dir.path() / "status").string();
  // 5: EIO on POSIX, ERROR_ACCESS_DENIED on Windows.
  const std::string why = base::system_error("", 5).description;
  struct Case {
    std::string failing;  // the closes of paths that start so fail
    std::optional<std::string> premature_exit_file, shard_status_file;
    std::string error;
    // True where the fault comes at the end: the report is written after the bodies, while the two
    // protocol files are made before them.
    bool runs = false;
  };
  // A protocol file is named together with the setting that asked for it. The failure of the
  // report at the end is worded without its option.
  const Case cases[] = {
      {(dir.path() / "reports").string(), std::nullopt, std::nullopt,
       "error: cannot write the JUnit report " + base::quote_text(report, '\'') + ": " + why + "\n",
       true},
      {marker, marker, std::nullopt,
       "error: cannot create " + base::quote_text(marker, '\'') +
           ", named by TEST_PREMATURE_EXIT_FILE: " + why + "\n"},
      {status, std::nullopt, status,
       "error: cannot create " + base::quote_text(status, '\'') +
           ", named by TEST_SHARD_STATUS_FILE: " + why + "\n"},
  };
  for (const Case& c : cases) {
    reset_state();
    RunSetup setup;
    setup.environment.test_premature_exit_file = c.premature_exit_file;
    setup.environment.test_shard_status_file = c.shard_status_file;
    // A non-zero return is the error code that the close then reports, and 0 leaves the close
    // alone. The lambda refers to c, so it must not stay installed beyond this case.
    base::set_close_fault([&](const std::string& path) -> std::int64_t {
      return path.starts_with(c.failing) ? 5 : 0;
    });
    const RunResult result = run_with({"--junit", report}, three_passing, setup);
    // Taken out before the expectations, so that files closed later, by this test or by others,
    // are not affected.
    base::set_close_fault({});
    EXPECT_EQ(result.status, 101) << c.failing;
    EXPECT_EQ(result.err, c.error) << c.failing;
    EXPECT_EQ(bodies_run, c.runs ? 3 : 0) << c.failing;
    EXPECT_FALSE(std::filesystem::exists(marker)) << c.failing << ": no marker is left";
    // The status file may be left by the run, and the directory is shared by the cases. remove
    // does nothing if the file does not exist.
    std::filesystem::remove(status);
  }
}

// Before anything runs, and before the build system's files are made: a place that cannot take
// the report, by option or by setting. Two outputs that name one file are still refused first.
TEST_F(RunMain, RefusesAJunitPlaceThatCannotBeWrittenBeforeAnythingRuns) {
  const ScratchDirectory dir;
  const std::filesystem::path directory = dir.path() / "a-directory";
  std::filesystem::create_directory(directory);
  const std::filesystem::path file = dir.path() / "a-file";
  std::ofstream(file) << "not a directory";
  // A regular file stands where a directory would be needed, so the path cannot be made whatever
  // the permissions are.
  const std::string below_file = (file / "sub" / "report.xml").string();
  const std::string premature = (dir.path() / "premature").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> xml_output_file;
    std::optional<std::string> premature_exit_file;
    // Either the whole message, recognised by its newline at the end, or the part of it that comes
    // before the system's own reason.
    std::string starts;
  };
  // The last case has two faults at once, as the directory is no place for a report and is also
  // named twice. The message about the two names is the one expected, which fixes the order of the
  // checks.
  const Case cases[] = {
      {"a directory",
       {"--junit", directory.string()},
       std::nullopt,
       premature,
       "error: cannot write the JUnit report " + quote_text(directory.string(), '\'') +
           ", named by --junit: "},
      {"below a file, by the setting",
       {},
       below_file,
       premature,
       "error: cannot write the JUnit report " + quote_text(below_file, '\'') +
           ", named by XML_OUTPUT_FILE: cannot create the directory " +
           quote_text(file.string(), '\'') + ": "},
      {"a directory that is also the premature-exit file",
       {"--junit", directory.string()},
       std::nullopt,
       directory.string(),
       "error: --junit " + quote_text(directory.string(), '\'') + " and TEST_PREMATURE_EXIT_FILE " +
           quote_text(directory.string(), '\'') + " name the same file\n"},
  };
  for (const Case& c : cases) {
    reset_state();
    RunSetup setup;
    setup.environment.xml_output_file = c.xml_output_file;
    setup.environment.test_premature_exit_file = c.premature_exit_file;
    const RunResult result = run_with(c.args, three_passing, setup);
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    // Messages that are wholly the harness's own can be compared exactly. The others end in the
    // system's words, so their start and the presence of a reason are checked.
    if (c.starts.ends_with('\n')) {
      EXPECT_EQ(result.err, c.starts) << c.what;
    } else {
      EXPECT_TRUE(result.err.starts_with(c.starts)) << c.what << "\n" << result.err;
      EXPECT_GT(result.err.size(), c.starts.size() + 1) << c.what << ": the reason follows";
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << "\n"
                                                                           << result.err;
    }
    EXPECT_EQ(bodies_run, 0) << c.what;
    // The directory holds just what the test itself put there, although two of the cases also ask
    // for a premature-exit file.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-directory", "a-file"}))
        << c.what << ": no premature-exit file, no directory below the file";
  }
}

TEST_F(RunMain, MakesTheDirectoriesThatTheJunitReportLacksAndSaysNothingOfThem) {
  const ScratchDirectory dir;
  // Neither made nor for exists, so two levels of directories have to be created for the report.
  const std::filesystem::path report = dir.path() / "made" / "for" / "report.xml";
  const RunResult result = run_with({"--junit", report.string()}, three_passing);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The name of the new directory serves as the search word for any mention of it on the console.
  EXPECT_EQ(result.out.find("made"), std::string::npos) << result.out;
  EXPECT_NE(read_file(report).find("tests=\"3\" failures=\"0\""), std::string::npos);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"made"});
}

// A file name may hold an escape sequence and a line break. Printed raw, it could clear a terminal
// or make one error look like two lines, so the messages have to show such characters in a visible
// form.
TEST_F(RunMain, ErrorLinesShowAPathsControlCharactersAsEscapes) {
  const ScratchDirectory dir;
  std::ofstream(dir.path() / "a-file") << "not a directory";
  const std::string hostile = (dir.path() / "no-such-dir" / "a\x1b[2J\nfake line").string();
  const std::string shown = base::quote_text(hostile, '\'');
  // The expected messages are built with quote_text, so its own result is checked first. Otherwise
  // both sides could hold the raw characters and still be equal.
  ASSERT_NE(shown.find("a\\x1b[2J\\nfake line"), std::string::npos) << shown;
  // Below a file, so that the report's place is refused on every platform.
  const std::string hostile_report = (dir.path() / "a-file" / "a\x1b[2J\nfake line").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> premature_exit_file;
    std::optional<std::string> shard_status_file;
    std::string starts;
  };
  // The report needs a path below a file, as missing directories are made for it. For the two
  // protocol files a missing directory is enough to make the creation fail.
  const Case cases[] = {
      {"--junit", {"--junit", hostile_report}, std::nullopt, std::nullopt,
       "error: cannot write the JUnit report " + base::quote_text(hostile_report, '\'') +
           ", named by --junit: "},
      {"TEST_PREMATURE_EXIT_FILE", {}, hostile, std::nullopt,
       "error: cannot create " + shown + ", named by TEST_PREMATURE_EXIT_FILE: "},
      {"TEST_SHARD_STATUS_FILE", {}, std::nullopt, hostile,
       "error: cannot create " + shown + ", named by TEST_SHARD_STATUS_FILE: "},
  };
  for (const Case& c : cases) {
    RunSetup setup;
    setup.environment.test_premature_exit_file = c.premature_exit_file;
    setup.environment.test_shard_status_file = c.shard_status_file;
    const RunResult result = run_with(c.args, three_passing, setup);
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_TRUE(result.err.starts_with(c.starts)) << c.what << "\n" << result.err;
    // No escape character may be left and the message stays on one line, which covers both
    // characters in the name.
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << c.what << "\n" << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << "\n"
                                                                         << result.err;
  }
}

// --- Failure notes -------------------------------------------------------------------------------

Outcome notes_then_fails() {
  // Printed before the notes are added, so a test can see the order of the report: output first,
  // then the failure, then the notes.
  harness::print_out("printed first\n");
  // This note has no newline at its end and the next one has. Both must end in exactly one when
  // they are shown.
  harness::add_failure_note("what the tool printed", "line one\nline two");
  harness::add_failure_note("second note", "more\n");
  harness::fail("the check failed");
}

// Passes with a note in hand. Notes explain failures, so the report must drop this one, also under
// --show-output.
Outcome notes_then_passes() {
  harness::add_failure_note("unseen note", "never shown");
  return {};
}

// Fails as its row says it should, so it counts as passed and its note must not be shown either.
Outcome notes_then_fails_as_expected() {
  harness::add_failure_note("expected note", "never shown either");
  harness::fail("as planned");
}

// --- Files of the build systems' test protocol ---------------------------------------------------

std::filesystem::path premature_exit_file;

// Looks from inside the run, which is the one moment at which the test below can learn that the
// file exists meanwhile.
Outcome sees_the_premature_exit_file() {
  harness::check(std::filesystem::exists(premature_exit_file), "the file exists during the run");
  return {};
}

// The file is made before the bodies and removed at a normal end, so one that is left tells a
// build system that the process ended too soon. zeta_fails takes part to show that failing tests
// do not count as such an end.
TEST_F(RunMain, ThePrematureExitFileExistsOnlyWhileTheRunIsUnderWay) {
  static constexpr TestEntry looks = row("looks_for_the_file", sees_the_premature_exit_file);
  static constexpr const TestEntry* registry[] = {&looks, &zeta_fails};
  const ScratchDirectory dir;
  // The body reads this path, so it is set before the run and has the same value as the setting
  // below.
  premature_exit_file = dir.path() / "premature";
  RunSetup setup;
  setup.environment.test_premature_exit_file = premature_exit_file.string();
  setup.environment.test_shard_status_file = (dir.path() / "status").string();
  const RunResult result = run_with({}, registry, setup);
  EXPECT_EQ(result.status, 101) << "a failed test is still a normal end";
  EXPECT_NE(result.out.find("test looks_for_the_file ... ok\n"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(premature_exit_file));
  // The shard status file is only created and then stays, unlike the premature-exit file.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "status"));

  // The directory for a protocol file is not created on demand, so this run is refused before a
  // test starts.
  const std::filesystem::path nowhere = dir.path() / "no-such-dir" / "premature";
  setup.environment.test_premature_exit_file = nowhere.string();
  // zeta_fails raised the count in the first run; from here on it has to be 0 again for the check
  // at the end.
  reset_state();
  const RunResult refused = run_with({}, three_passing, setup);
  EXPECT_EQ(refused.status, 101);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("error: cannot create " + base::quote_text(nowhere.string(), '\'') +
                                      ", named by TEST_PREMATURE_EXIT_FILE: "))
      << refused.err;
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, RefusesTwoOutputsThatNameOneFileBeforeAnythingRuns) {
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "s.xml").string();
  // The same file written with an extra "." in the path. A comparison of the texts would take the
  // two for different files.
  const std::string same_report = (dir.path() / "." / "s.xml").string();
  const std::string other = (dir.path() / "other").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> xml_output_file, premature_exit_file, shard_status_file;
    std::string message;  // empty: accepted
  };
  // Builds the message for two outputs that clash. Each is named by the option or setting that it
  // came from and shown as it was given, so the two spellings of one file stay visible.
  const auto both = [](std::string_view first, const std::string& a, std::string_view second,
                       const std::string& b) {
    return "error: " + std::string(first) + " " + base::quote_text(a, '\'') + " and " +
           std::string(second) + " " + base::quote_text(b, '\'') + " name the same file\n";
  };
  // The refused cases must leave the shared directory empty. The accepted case creates files in
  // it, so it has to stay the last one.
  const Case cases[] = {
      {"--junit and the premature-exit file", {"--junit", report}, std::nullopt, report,
       std::nullopt, both("--junit", report, "TEST_PREMATURE_EXIT_FILE", report)},
      {"another spelling of one file", {"--junit", report}, std::nullopt, std::nullopt,
       same_report, both("--junit", report, "TEST_SHARD_STATUS_FILE", same_report)},
      {"XML_OUTPUT_FILE and the status file", {}, report, std::nullopt, report,
       both("XML_OUTPUT_FILE", report, "TEST_SHARD_STATUS_FILE", report)},
      {"the premature-exit and status files", {}, std::nullopt, report, report,
       both("TEST_PREMATURE_EXIT_FILE", report, "TEST_SHARD_STATUS_FILE", report)},
      {"three different files", {"--junit", report}, std::nullopt, other, other + "2", ""},
  };
  for (const Case& c : cases) {
    reset_state();
    RunSetup setup;
    setup.environment.xml_output_file = c.xml_output_file;
    setup.environment.test_premature_exit_file = c.premature_exit_file;
    setup.environment.test_shard_status_file = c.shard_status_file;
    const RunResult result = run_with(c.args, three_passing, setup);
    // With three different files the run goes on as usual and writes its report, which shows that
    // the check refuses real clashes alone.
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 0) << c.what << "\n" << result.err;
      EXPECT_NE(read_file(report).find("tests=\"3\""), std::string::npos) << c.what;
      continue;
    }
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_EQ(result.err, c.message) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(bodies_run, 0) << c.what;
    EXPECT_TRUE(dir.names().empty()) << c.what << ": nothing is created";
  }
}

// --- JSON event stream --------------------------------------------------------------------------

using test_json::json_lines;

// Picks the events of one test and keeps their order, so a caller can take the first for its start
// and the second for its end. Events of the run have no name; they give the empty default and drop
// out for any name that is not empty.
std::vector<test_json::Value> events_of(const std::vector<test_json::Value>& lines,
                                      std::string_view name) {
  std::vector<test_json::Value> found;
  for (const auto& line : lines) {
    if (line.value("name", "") == name) found.push_back(line);
  }
  return found;
}

TEST_F(RunMain, JsonReplacesTheConsoleReportWithOneEventPerLine) {
  const RunResult result = run_with({"--json", "--test-threads", "1", "--skip", "alpha"}, mixed);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("running "), std::string::npos) << result.out;
  const auto lines = json_lines(result.out);
  // Nine lines: the start and end of the run, two events each for passes_first, zeta_fails and
  // beta_throws, and one for the ignored row. The exact number also shows that no other text is
  // mixed in.
  ASSERT_EQ(lines.size(), 9U) << result.out;
  // The comparison is between parsed values, so the spacing of the expected text has no influence.
  EXPECT_EQ(lines.front(), test_json::Value::parse(R"({"type":"run","event":"started","tests":4,
                                                   "filtered_out":1,"workers":1})"));
  const test_json::Value& finished = lines.back();
  EXPECT_EQ(finished["type"], "run");
  EXPECT_EQ(finished["event"], "finished");
  EXPECT_EQ(finished["verdict"], "failed");
  EXPECT_EQ(finished["passed"], 1);
  EXPECT_EQ(finished["failed"], 2);
  EXPECT_EQ(finished["ignored"], 1);
  EXPECT_EQ(finished["measured"], 0);
  EXPECT_EQ(finished["filtered_out"], 1);
  // The time differs from run to run, so its type is checked and not its value.
  EXPECT_TRUE(finished["seconds"].is_number());

  const auto passes = events_of(lines, "passes_first");
  ASSERT_EQ(passes.size(), 2U);
  EXPECT_EQ(passes[0], test_json::Value::parse(R"({"type":"test","event":"started",
                                                "name":"passes_first"})"));
  EXPECT_EQ(passes[1]["event"], "passed");
  EXPECT_TRUE(passes[1]["seconds"].is_number());
  EXPECT_FALSE(passes[1].contains("output")) << "only --show-output adds it";

  const auto zeta = events_of(lines, "zeta_fails");
  ASSERT_EQ(zeta.size(), 2U);
  const test_json::Value& failed = zeta[1];
  EXPECT_EQ(failed["event"], "failed");
  // The event carries the same text as the console report, and gives the place again in fields of
  // its own, so that a reader need not take the message apart.
  EXPECT_EQ(failed["message"], "test zeta_fails failed at " + harness_test::report_path(check_place.file_name()) + ":" +
                                   std::to_string(check_place.line()) + ":" +
                                   std::to_string(check_place.column()) +
                                   ":\none and one make three\nactual:   2\nexpected: 3\n");
  EXPECT_EQ(failed["file"], harness_test::report_path(check_place.file_name()));
  EXPECT_EQ(failed["line"], check_place.line());
  EXPECT_EQ(failed["column"], check_place.column());
  // Output and notes are present in a failed event even when there are none, as an empty text and
  // an empty array.
  EXPECT_EQ(failed["output"], "");
  EXPECT_EQ(failed["notes"], test_json::Value::array());

  const auto gamma = events_of(lines, "gamma_ignored");
  ASSERT_EQ(gamma.size(), 1U) << "an ignored test does not start";
  EXPECT_EQ(gamma[0]["event"], "ignored");

  const auto beta = events_of(lines, "beta_throws");
  ASSERT_EQ(beta.size(), 2U);
  EXPECT_FALSE(beta[1].contains("file")) << "no check failed, so no place is known";
  EXPECT_TRUE(beta[1]["message"].string().ends_with("):\nboom\n"));
}

// Keeps the test running until its own slow event has been written. The limit of 60 s turns a
// missing event into a failure and not into an endless wait.
Outcome runs_until_the_slow_event() {
  // Its own notice: on a loaded machine another test may be announced first.
  if (!active_sink->wait_for_out(R"("event":"slow","name":"long_runner")", 60s)) {
    harness::fail("no slow event");
  }
  return {};
}

TEST_F(RunMain, JsonShowsOutputNotesAndTheRunningLongNotice) {
  static constexpr TestEntry failing = row("notes_failing", notes_then_fails);
  static constexpr TestEntry long_runner = row("long_runner", runs_until_the_slow_event);
  static constexpr const TestEntry* registry[] = {&passes_first, &failing, &long_runner};
  RunSetup setup;
  // 10 ms, which the slow event below gives in seconds as 0.01. Three workers let long_runner wait
  // without holding up the other two tests.
  setup.running_long_after = 10ms;
  const RunResult result =
      run_with({"--json", "--show-output", "--test-threads", "3"}, registry, setup);
  const auto lines = json_lines(result.out);
  // On a loaded machine any test may outlast the notice's 10 ms, so events are picked by kind.
  const auto event = [&](std::string_view name, std::string_view kind) {
    // Returns the first event of the wanted kind. If there is none, it records a failure with the
    // whole stream and hands back an empty value, so the test can go on to its other checks.
    for (const auto& line : events_of(lines, name)) {
      if (line["event"] == kind) return line;
    }
    ADD_FAILURE() << "no " << kind << " event of " << name << "\n" << result.out;
    return test_json::Value();
  };
  EXPECT_EQ(event("passes_first", "passed")["output"], "passes_first says hi\n");
  const test_json::Value failed = event("notes_failing", "failed");
  EXPECT_EQ(failed["output"], "printed first\n");
  // In the event the notes keep their text as it was added, including whether it ends in a
  // newline. The completed line ends belong to the console's form.
  EXPECT_EQ(failed["notes"], test_json::Value::parse(R"([{"title":"what the tool printed",
      "text":"line one\nline two"},{"title":"second note","text":"more\n"}])"));
  EXPECT_EQ(event("long_runner", "slow")["seconds"], 0.01);
  EXPECT_EQ(event("long_runner", "passed")["name"], "long_runner");
  EXPECT_EQ(result.status, 101);
}

// The stream must stay readable line by line, so what a test prints without capture goes to
// standard error here, beside the failure messages.
TEST_F(RunMain, JsonWithoutCaptureKeepsTestOutputOutOfTheStream) {
  const RunResult result = run_with({"--json", "--nocapture", "passes_first", "zeta"}, mixed);
  EXPECT_EQ(result.status, 101);
  const auto lines = json_lines(result.out);
  // The start and end of the run and two events for each of the two tests make six.
  EXPECT_EQ(lines.size(), 6U) << result.out;
  EXPECT_EQ(result.out.find("says hi"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("passes_first says hi\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("test zeta_fails failed at "), std::string::npos)
      << "standard error stays as without --json\n"
      << result.err;
}

TEST_F(RunMain, ListsAsJson) {
  const RunResult result = run_with({"--list", "--json", "--include-ignored", "zeta", "gamma", "alpha"}, mixed);
  EXPECT_EQ(result.status, 0);
  const auto lines = json_lines(result.out);
  // Three tests and the line with the totals, which takes the place of the closing line of a plain
  // listing.
  ASSERT_EQ(lines.size(), 4U) << result.out;
  // Here the file is the row's source_path as it stands, while the place of a failed check in an
  // event goes through report_path.
  EXPECT_EQ(lines[0], test_json::Value::object({{"type", "test"},
                                                {"name", "zeta_fails"},
                                                {"kind", "unit"},
                                                {"file", zeta_fails.source_path},
                                                {"line", zeta_fails.start_line},
                                                {"column", zeta_fails.start_col},
                                                {"ignored", false}}));
  EXPECT_EQ(lines[1]["name"], "gamma_ignored");
  EXPECT_EQ(lines[1]["ignored"], true);
  EXPECT_EQ(lines[2]["name"], "alpha_returns_error");
  EXPECT_EQ(lines[3], test_json::Value::parse(R"({"type":"list","tests":3,"benchmarks":0})"));
  EXPECT_EQ(bodies_run, 0);
}

// The two options ask for different forms of the same output, so they are refused before anything
// runs. The message gives the long name although -q was typed.
TEST_F(RunMain, JsonAndQuietCannotBeCombined) {
  const RunResult result = run_with({"--json", "-q"}, mixed);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: options '--json' and '--quiet' cannot be used together\n");
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, ShowsFailureNotesAfterTheFailureMessageOfAFailedTestOnly) {
  static constexpr TestEntry failing = row("notes_failing", notes_then_fails);
  static constexpr TestEntry passing = row("notes_passing", notes_then_passes);
  // This row is meant to fail, and any failure will do. It turns a failing body into a passed
  // test, which is the case where a note exists and still has no place in the report.
  static constexpr TestEntry expected = [] {
    TestEntry entry = row("notes_expected_failure", notes_then_fails_as_expected);
    entry.expected_failure = harness::ExpectedFailure::any();
    return entry;
  }();
  static constexpr const TestEntry* registry[] = {&failing, &passing, &expected};
  // The first note's text had no newline at its end; one is added here, so the second heading
  // starts on a line of its own.
  const std::string notes =
      "--- what the tool printed ---\nline one\nline two\n--- second note ---\nmore\n";

  const RunResult captured = run_with({"--show-output", "--test-threads", "1"}, registry);
  EXPECT_EQ(captured.status, 101);
  // Fixes the start of the section: the test's own output and then the failure line. The searches
  // below start from here.
  const auto section = captured.out.find("---- notes_failing output ----\nprinted first\n"
                                         "test notes_failing failed at ");
  ASSERT_NE(section, std::string::npos) << captured.out;
  const auto message_end = captured.out.find(":\nthe check failed\n", section);
  ASSERT_NE(message_end, std::string::npos) << captured.out;
  // The notes must begin exactly where the message ends, with no empty line or other text between
  // the two.
  EXPECT_EQ(captured.out.find(notes), message_end + std::string_view(":\nthe check failed\n").size())
      << captured.out;
  // The notes of the passing test and of the one that fails as expected both contain these words,
  // so one search covers both.
  EXPECT_EQ(captured.out.find("never shown"), std::string::npos) << captured.out;
  // Counts the headings of notes. A section heading has four dashes and does not match, because
  // the pattern wants a space after the third.
  EXPECT_EQ(occurrences(captured.out, "\n--- "), 2U) << captured.out;

  // Without capture the message and its notes go to standard error together. What the body printed
  // is not there, since the text starts with the failure.
  const RunResult uncaptured = run_with({"--nocapture", "--test-threads", "1"}, registry);
  EXPECT_TRUE(uncaptured.err.starts_with("test notes_failing failed at ")) << uncaptured.err;
  EXPECT_NE(uncaptured.err.find("the check failed\n" + notes), std::string::npos) << uncaptured.err;
  EXPECT_EQ(uncaptured.err.find("never shown"), std::string::npos) << uncaptured.err;
}

// Called with no test running. The run that follows must not pick the note up and show it with one
// of its own tests.
TEST(FailureNotes, OutsideATestANoteGoesNowhere) {
  harness::add_failure_note("stray", "nobody collects this");
  const RunResult result = run_with({"--nocapture"}, three_passing);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("stray"), std::string::npos);
}

// --- Threads
// --------------------------------------------------------------------------------------

std::mutex concurrency_mutex;
// Signalled when another body has started, which is when the number running at once may have
// reached what is wanted.
std::condition_variable concurrency_changed;
// The three counters are guarded by concurrency_mutex: bodies change the first two, and the test
// sets them all before each run.
std::size_t running_now = 0;
// The highest value that running_now has had. It does not go down during a run, so a body that
// starts after the goal was reached goes on at once.
std::size_t most_running = 0;
std::size_t wanted_running = 0;

// Waits until the wanted number of tests has been running at the same time (once is enough), so
// that a harness that ran fewer at once would keep the tests waiting and fail them.
Outcome concurrent_body() {
  record_thread();
  std::unique_lock lock(concurrency_mutex);
  // With three workers the values go 1, 2, 3 as the bodies arrive, and the third one makes the
  // condition true for those that wait.
  most_running = std::max(most_running, ++running_now);
  concurrency_changed.notify_all();
  const bool reached =
      concurrency_changed.wait_for(lock, 60s, [] { return most_running >= wanted_running; });
  // The wait has taken the mutex again by the time it returns, so this change is guarded as well.
  --running_now;
  if (!reached) harness::fail("never reached " + std::to_string(wanted_running) + " at once");
  return {};
}

// Six tests under one, two and three workers. The bodies wait for that many to overlap, so too few
// at once would fail them, and the highest count shows it if there were too many.
TEST_F(RunMain, RunsEachTestOnANewThreadAndAtMostWorkerCountAtOnce) {
  static constexpr TestEntry c1 = row("concurrent_1", concurrent_body);
  static constexpr TestEntry c2 = row("concurrent_2", concurrent_body);
  static constexpr TestEntry c3 = row("concurrent_3", concurrent_body);
  static constexpr TestEntry c4 = row("concurrent_4", concurrent_body);
  static constexpr TestEntry c5 = row("concurrent_5", concurrent_body);
  static constexpr TestEntry c6 = row("concurrent_6", concurrent_body);
  static constexpr const TestEntry* registry[] = {&c1, &c2, &c3, &c4, &c5, &c6};
  for (const std::size_t workers : {1U, 2U, 3U}) {
    reset_state();
    {
      const std::lock_guard lock(concurrency_mutex);
      running_now = 0;
      most_running = 0;
      // Set before the run, as the bodies compare against it from the first one on.
      wanted_running = workers;
    }
    const RunResult result = run_with({"--test-threads", std::to_string(workers)}, registry);
    EXPECT_EQ(result.status, 0) << result.out;
    {
      const std::lock_guard lock(concurrency_mutex);
      // Equality gives both bounds: the workers were used to the full, and no body ran beyond
      // their number.
      EXPECT_EQ(most_running, workers);
    }
    const std::lock_guard lock(record_mutex);
    // Compares how many were recorded and not how many ids differ, since the system may give the
    // id of an ended thread to a new one. The counter kept per thread is what shows reuse.
    EXPECT_EQ(body_threads.size(), 6U);
    EXPECT_EQ(most_bodies_on_one_thread, 1) << "each test gets a new thread, also with one worker";
    // The caller's thread runs no body while threads can be started.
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
  // A multiset, because the two tests may run at the same time and record their names in either
  // order.
  const std::multiset<std::string> seen(body_thread_names.begin(), body_thread_names.end());
  // The longest name differs between systems, so the expected name is made with the harness's own
  // limit and shortening, and not written out.
  const std::size_t limit = harness::internal::thread_name_limit();
  const std::multiset<std::string> expected{
      harness::internal::shorten_thread_name(long_name.name, limit), "short"};
  EXPECT_EQ(seen, expected);
}

// Ends after quick_one has been reported, which makes the order in which the two tests end certain
// without relying on sleeps.
Outcome waits_for_the_other_to_end() {
  if (!active_sink->wait_for_out("test quick_one ... ok\n", 60s)) {
    harness::fail("quick_one was never reported");
  }
  return {};
}

TEST_F(RunMain, ReportsTestsInTheOrderTheyEnd) {
  static constexpr TestEntry slow = row("slow_one", waits_for_the_other_to_end);
  static constexpr TestEntry quick = row("quick_one", counts_and_passes);
  static constexpr const TestEntry* registry[] = {&slow, &quick};
  // Two workers are needed: with one, slow_one would wait for a test that could not start before
  // it had ended.
  const RunResult result = run_with({"--test-threads", "2"}, registry);
  EXPECT_EQ(result.status, 0) << result.out;
  const auto quick_at = result.out.find("test quick_one ... ok\n");
  const auto slow_at = result.out.find("test slow_one ... ok\n");
  ASSERT_NE(slow_at, std::string::npos);
  // slow_one stands first in the registry and comes last in the report, so the lines follow the
  // ends of the tests.
  EXPECT_LT(quick_at, slow_at);
}

// Fails the calls whose numbers (from 0) it is given, with the error given.
class FailingStarter final : public ThreadStarter {
 public:
  // The numbers are those of the calls to start, and not of the tests or of the threads that came
  // to life.
  FailingStarter(std::set<int> failing_calls, std::errc error)
      : failing_calls_(std::move(failing_calls)), error_(error) {}
  // Counts a call whether or not it is made to fail: with {0, 2}, the first and the third are
  // refused and the second starts a real thread. calls_ is a plain int, so calls must not overlap.
  std::expected<std::thread, std::error_code> start(std::function<void()> work) override {
    if (failing_calls_.contains(calls_++)) return std::unexpected(std::make_error_code(error_));
    return std::thread(std::move(work));
  }

 private:
  std::set<int> failing_calls_;
  std::errc error_;
  int calls_ = 0;
};

TEST_F(RunMain, RunsATestOnItsOwnThreadWhenThreadsAreTemporarilyExhausted) {
  // The error code is the point here: it means that threads are short for the moment, and the
  // harness answers by running the test itself and not by giving up.
  FailingStarter starter({0, 2}, std::errc::resource_unavailable_try_again);
  RunSetup setup;
  setup.starter = &starter;
  const RunResult result = run_with({}, three_passing, setup);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("result: ok | 3 passed, 0 failed"), std::string::npos)
      << result.out;
  const std::lock_guard lock(record_mutex);
  // Calls 0 and 2 were refused, so two of the three bodies ran on the thread that called run_with
  // and one on a new thread.
  EXPECT_EQ(std::count(body_threads.begin(), body_threads.end(), std::this_thread::get_id()), 2);
}

// The counterpart of the test above: an error that does not mean a passing shortage ends the run
// and is not covered by running the test on the caller's thread.
TEST_F(RunMain, StopsWhenAThreadCannotBeStartedForAnotherReason) {
  // The second start fails. With one worker pass_a has ended by then, so one body has run and
  // pass_c is not tried any more.
  FailingStarter starter({1}, std::errc::not_enough_memory);
  RunSetup setup;
  setup.starter = &starter;
  const RunResult result = run_with({"--test-threads", "1"}, three_passing, setup);
  EXPECT_EQ(result.status, 101);
  // This message stands by itself, without the "error: " that opens the messages about options and
  // files.
  EXPECT_EQ(result.err, "failed to spawn thread to run test: " +
                            std::make_error_code(std::errc::not_enough_memory).message() + "\n");
  EXPECT_EQ(bodies_run, 1) << "the run stops at the failed start";
  EXPECT_EQ(result.out.find("\nresult: "), std::string::npos);
}

// --- Running long --------------------------------------------------------------------------------

Outcome runs_until_announced() {
  // Waits for the notice about itself; a harness that gave none would fail the test after 60 s and
  // not hang it.
  if (!active_sink->wait_for_out("has been running for over", 60s)) {
    harness::fail("never announced");
  }
  // Many more periods of the notice's time pass before the test ends: it is still announced once.
  std::this_thread::sleep_for(200ms);
  return {};
}

// Runs far longer than the 1 ms set by the test that uses it, so a notice would have had ample
// time to appear.
Outcome runs_a_while() {
  std::this_thread::sleep_for(200ms);
  return {};
}

TEST_F(RunMain, AnnouncesALongRunningTestOnceWhenTestsMayOverlap) {
  static constexpr TestEntry long_runner = row("long_runner", runs_until_announced);
  static constexpr const TestEntry* registry[] = {&long_runner};
  RunSetup setup;
  // Shown in the notice as 0.010 seconds. The body then stays for another 200 ms, about twenty
  // times this period.
  setup.running_long_after = 10ms;
  // More than one worker is needed for this notice; the next test shows that one worker gets none.
  const RunResult result = run_with({"--test-threads", "2"}, registry, setup);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(occurrences(result.out, "test long_runner has been running for over 0.010 seconds\n"),
            1U)
      << result.out;
}

// With one worker and no time limits set, the notice stays away however long a test runs.
TEST_F(RunMain, NeverAnnouncesWithOneWorker) {
  static constexpr TestEntry sleeper = row("sleeper", runs_a_while);
  static constexpr const TestEntry* registry[] = {&sleeper};
  RunSetup setup;
  setup.running_long_after = 1ms;
  const RunResult result = run_with({"--test-threads", "1"}, registry, setup);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find("has been running"), std::string::npos) << result.out;
}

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
  // 20 and 40 are milliseconds, and appear in the notices as 0.020 and 0.040 seconds. The limits
  // given for integration tests have no bearing on this unit test.
  setup.environment.test_time_limits = "unit=20:40,integration=0:0";
  const RunResult console = run_with({"--test-threads", "1"}, registry, setup);
  EXPECT_EQ(console.status, 0) << console.out;
  const std::string warning = "test long_runner has been running for over 0.020 seconds\n";
  const std::string critical = "test long_runner has been running for over 0.040 seconds\n";
  EXPECT_EQ(occurrences(console.out, warning), 1U) << console.out;
  EXPECT_EQ(occurrences(console.out, critical), 1U) << console.out;
  EXPECT_LT(console.out.find(warning), console.out.find(critical)) << console.out;
  // The two counted above are the only notices, so the general period for long tests adds no third
  // one.
  EXPECT_EQ(occurrences(console.out, "has been running"), 2U) << console.out;

  const RunResult json = run_with({"--json", "--test-threads", "1"}, registry, setup);
  EXPECT_EQ(json.status, 0) << json.out;
  // Collects the times of the slow events in the order of the stream, so one comparison checks
  // their values, their number and their order.
  std::vector<test_json::Value> seconds;
  for (const auto& line : events_of(json_lines(json.out), "long_runner")) {
    if (line["event"] == "slow") seconds.push_back(line["seconds"]);
  }
  EXPECT_EQ(seconds, (std::vector<test_json::Value>{0.02, 0.04})) << json.out;
}

// --- A run that stops early or is interrupted -----------------------------------------------------

// The testcase element of the named test in a JUnit document, whole.
std::string testcase_of(const std::string& xml, std::string_view name) {
  // The quote after the name belongs to the key, so pass_a cannot match a longer name that starts
  // with it. A name that is not listed gives an empty string.
  const auto start = xml.find("<testcase name=\"" + std::string(name) + "\"");
  if (start == std::string::npos) return {};
  const auto self_closed = xml.find("/>\n", start);
  // Found for this element or for a later one; the next "<testcase" decides which.
  const auto closed = xml.find("</testcase>", start);
  const auto next = xml.find("<testcase", start + 1);
  // If the closing tag comes after the start of the next testcase, it is that one's or a later
  // one's. The named element then has no children and is cut at its own "/>", whose two characters
  // are kept.
  if (closed == std::string::npos || (next != std::string::npos && closed > next)) {
    return xml.substr(start, self_closed + 2 - start);
  }
  // Adds 11, the length of "</testcase>", so that the element is returned with its closing tag.
  return xml.substr(start, closed + 11 - start);
}

// Each case stops the run at a known point: one worker runs the three tests in registry order. The
// report must still list the three and mark those that did not start, so that a reader does not
// take a short run for a passing one.
TEST_F(RunMain, AStoppedRunsReportListsEveryTestAndNeverLooksClean) {
  const std::string no_space = "io error when writing the report: No space left on device";
  const std::string no_memory = "failed to spawn thread to run test: " +
                                std::make_error_code(std::errc::not_enough_memory).message();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Set in the cases where a write fails; the sink refuses the write that contains this text.
    // The other cases use failing_start.
    std::optional<std::string> fail_writes_containing;
    // The number of the failing thread start, from 0. The value 1 lets pass_a run and stops the
    // run at pass_b.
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
    // Without a failing number the starter gets an empty set and starts each thread as usual.
    FailingStarter starter(c.failing_start ? std::set<int>{*c.failing_start} : std::set<int>{},
                           std::errc::not_enough_memory);
    RunSetup setup;
    setup.sink = &sink;
    setup.starter = &starter;
    setup.environment.test_premature_exit_file = premature.string();
    std::vector<std::string> args{"--junit", report, "--test-threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = run_with(args, three_passing, setup);
    EXPECT_EQ(result.status, 101) << c.what;
    // A normal end removes this file, even after failed tests, so its presence shows that the run
    // was not counted as complete.
    EXPECT_TRUE(std::filesystem::exists(premature)) << c.what << ": the run did not get to its end";

    const std::string xml = read_file(report);
    // The number of tests without a result, which the report gives as errors: {true, true, false}
    // makes 1 and {true, false, false} makes 2.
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
      // For a failed write, pass_b belongs to the ended tests: it ran, and its result is in the
      // report though the console did not take the line.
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
    // On the console the closing line must be missing. A JSON stream that still accepts writes
    // ends with an event that names the reason. The stream that itself failed has no such promise,
    // and its report is what was checked above.
    if (c.args.empty()) {
      EXPECT_EQ(result.out.find("\nresult: "), std::string::npos) << c.what << "\n" << result.out;
    } else if (c.failing_start) {
      const auto lines = json_lines(result.out);
      ASSERT_FALSE(lines.empty()) << c.what;
      EXPECT_EQ(lines.back()["event"], "finished") << c.what << "\n" << result.out;
      EXPECT_EQ(lines.back()["verdict"], "failed") << c.what << "\n" << result.out;
      EXPECT_EQ(lines.back()["stopped"], c.reason) << c.what << "\n" << result.out;
    }
  }
}

// The report is tried before the last event is written, which is how that event can have the
// verdict failed while it counts one passed test.
TEST_F(RunMain, TheLastEventSaysFailedWhenTheJunitReportCannotBeWritten) {
  const ScratchDirectory dir;
  // The body takes the path from this variable, so it has to be set before the run starts.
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

// Guards blocker_released, shared between the blocker's body and the test that lets it go.
std::mutex blocker_mutex;
std::condition_variable blocker_changed;
bool blocker_released = false;

// Holds its worker until the test sets the flag. There is no time limit, so the flag must be set
// before the run is joined. bodies_run is left alone, so that it counts pass_a and pass_b only.
Outcome runs_until_released() {
  std::unique_lock lock(blocker_mutex);
  // Checks the flag before it sleeps and after each wake-up, so neither an early release nor a
  // wake-up without cause upsets it.
  blocker_changed.wait(lock, [] { return blocker_released; });
  return {};
}

// Three threads take part: one is stuck in the write that announces the blocker, one reports the
// interruption, and this one directs them. The steps have to keep their order: hold the write,
// interrupt, release the write, copy the output, and only then release the blocker.
TEST_F(RunMain, AnInterruptionEndsTheReportsAtALineBoundary) {
  static constexpr TestEntry blocker = row("blocker", runs_until_released);
  static constexpr const TestEntry* registry[] = {&blocker, &pass_a, &pass_b};
  // Set back here because reset_state does not touch it, and a flag left from an earlier execution
  // would let the blocker end at once.
  blocker_released = false;
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  RecordingSink sink;
  // The line that announces the blocker waits for a slow reader while the interruption comes.
  sink.hold_write_containing("\"name\":\"blocker\"");
  RunSetup setup;
  setup.sink = &sink;
  RunResult result;
  // The run needs a thread of its own, as run_with does not return before the blocker is released.
  // result may be read once this thread has been joined.
  std::thread run([&] {
    result = run_with({"--json", "--junit", report, "--test-threads", "1"}, registry, setup);
  });
  ASSERT_TRUE(sink.wait_until_held(10s));

  // Atomic because the interruption's thread writes it while this one reads it.
  std::atomic<bool> reported{false};
  std::thread interruption([&] {
    harness::report_interruption("SIGTERM");
    reported = true;
  });
  // A chance for the interruption to return too early. If its thread is slow to start, the check
  // below still passes, so a loaded machine brings no false failure.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(reported) << "the interruption waits for the line being written";
  // The JUnit report of an interrupted run is also not written before the line under way is
  // complete.
  EXPECT_FALSE(std::filesystem::exists(report));
  sink.release();
  interruption.join();
  // The copy is taken between the interruption and the blocker's end, so whatever the run writes
  // afterwards would show as a difference.
  const std::string at_interruption = sink.out();
  {
    // Changed under the mutex, so that the notification cannot fall between the blocker's look at
    // the flag and its sleep.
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
  // The run's start, the blocker's start and the interruption. The held line is whole, and the end
  // of the blocker is not announced.
  EXPECT_EQ(json_lines(at_interruption).size(), 3U) << at_interruption;
  EXPECT_EQ(bodies_run, 0) << "no test starts after the interruption";

  const std::string xml = read_file(report);
  // The running test and the two that waited each count as an error, with a message that says
  // which of the two it was.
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

  // The run is over and joined, so the call has no report to end.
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
  // A body without a deadline returns at once, so runs without --end-slow cannot hang here. The -1
  // sets this apart from a time that was left.
  if (!deadline) {
    waiter_time_left = -1;
    harness::print_out("no deadline\n");
    return {};
  }
  // Measured before the wait begins, as the test wants the time that was granted.
  waiter_time_left = (*deadline - std::chrono::steady_clock::now()).count();
  harness::print_out("waited until the deadline\n");
  // A sleep may end a little early (on Windows it does): the wait is until the clock says so.
  while (std::chrono::steady_clock::now() <= *deadline) std::this_thread::sleep_until(*deadline);
  return {};
}

// Fails once it has waited, as a check of a tool that was ended would.
Outcome waits_until_its_deadline_and_fails() {
  // Used for its wait, its print and its count. The outcome is dropped because this body fails in
  // its own way afterwards.
  static_cast<void>(waits_until_its_deadline());
  harness::add_failure_note("what the tool printed", "half a line");
  harness::fail("the tool gave no exit code", check_place);
}

// The body of waiter returns normally and still fails for its time. failing_waiter fails by its
// own check as well, and both reasons must be kept. The unit tests beside them must pass.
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
  // waiter stands before failing_waiter here, while the closing list of failed tests has them in
  // alphabetical order, so the list cannot be following the registry.
  static constexpr const TestEntry* registry[] = {&pass_a, &waiter, &failing_waiter, &pass_b};
  // Unit tests get a deadline too, an hour away, and pass well before it.
  const std::string limits = "integration=0:0:250,unit=0:3600000:3600000";
  // Matches the time taken loosely and the limit exactly: the third number for integration tests,
  // 250 ms, is written as 0.250000s.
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
  // Two waiters and two passing tests; failing_waiter is counted by the body that it calls.
  EXPECT_EQ(bodies_run, 4);
  // The deadline is fixed when the test starts, so what a body finds left is at most the whole
  // limit.
  EXPECT_LE(waiter_time_left, std::chrono::nanoseconds(250ms).count()) << "start + limit";
  for (const char* passed : {"test pass_a ... ok\n", "test pass_b ... ok\n"}) {
    EXPECT_TRUE(result.out.contains(passed)) << passed << "\n" << result.out;
  }
  // The line that says why comes first; what the body said and its notes follow.
  EXPECT_TRUE(test_text::search(result.out, "---- waiter output ----\nwaited until the deadline\n"
                                            "(\n)?test waiter " + ended_line + "\n"))
      << result.out;
  // Between the two lines there is nothing else: the limit comes first, and the body's own failure
  // follows it.
  EXPECT_TRUE(test_text::search(
      result.out, "test failing_waiter " + ended_line + "\ntest failing_waiter failed at "))
      << result.out;
  EXPECT_TRUE(result.out.contains("test failing_waiter failed at " +
                                  harness_test::report_path(check_place.file_name()) + ":" +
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
  // Running past the limit is a failure of the test. It does not count as an error, which is kept
  // for tests that a stopped run left without a result.
  EXPECT_TRUE(xml.contains("tests=\"4\" failures=\"2\" errors=\"0\"")) << xml;
  EXPECT_EQ(testcase_of(xml, "pass_a").find("<failure"), std::string::npos) << xml;
  for (const char* name : {"waiter", "failing_waiter"}) {
    // The pattern closes the quote after the line, so the title holds the line about the limit and
    // not the rest of the failure text.
    const std::string failure =
        "<failure message=\"test " + std::string(name) + " " + ended_line + "\"";
    EXPECT_TRUE(test_text::search(testcase_of(xml, name), failure)) << xml;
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
  // One start and one failure, with no slow event although the first two limits are 0. The size
  // must be sure before the element at 1 is read.
  ASSERT_EQ(waiter_events.size(), 2U) << streamed.out;
  EXPECT_EQ(waiter_events[1]["event"], "failed");
  EXPECT_TRUE(test_text::matches(waiter_events[1]["message"].string(),
                                 "test waiter " + ended_line + "\n"))
      << streamed.out;
}

TEST_F(RunMain, WithoutEndSlowNoTestHasADeadline) {
  static constexpr TestEntry waiter = row("waiter", waits_until_its_deadline);
  static constexpr const TestEntry* registry[] = {&waiter};
  // With and without an end-after number: even a limit of 0 has no effect unless --end-slow is
  // given.
  for (const char* limits : {"unit=0:0:0", "unit=0:0"}) {
    RunSetup setup;
    setup.environment.test_time_limits = limits;
    // Set to a value that the body does not store without a deadline, so the -1 below must be from
    // the current run.
    waiter_time_left = 0;
    const RunResult result = run_with({"--show-output"}, registry, setup);
    EXPECT_EQ(result.status, 0) << limits << "\n" << result.out;
    EXPECT_EQ(waiter_time_left, -1) << limits;
    EXPECT_TRUE(result.out.contains("no deadline\n")) << limits << "\n" << result.out;
    EXPECT_FALSE(result.out.contains("end-after")) << limits << "\n" << result.out;
  }
  // This thread runs no test, and so it has no deadline either.
  EXPECT_FALSE(harness::test_deadline()) << "none outside a test";
}

TEST_F(RunMain, EndSlowWithoutAnEndAfterLimitRunsNothing) {
  RunSetup setup;
  // The setting is valid but has two numbers, for the warning and the critical limit. --end-slow
  // would have nothing to enforce, so the harness refuses to run and does not quietly ignore the
  // option.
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
  const RunResult result = run_with({}, registry);
  EXPECT_EQ(result.status, 101);
  EXPECT_NE(result.out.find("test (null registry row) ... FAILED"), std::string::npos)
      << result.out;
}

}  // namespace
