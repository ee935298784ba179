// The demo program run as a child process, as a user runs a program built on the harness: exit
// statuses, options, command-line errors, listing, help, capture, expected failures, workers
// that overlap or not, colour, and a report that cannot be written.
#include <gtest/gtest.h>

#include <array>
#include <expected>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/escape.hpp"
#include "child_process.hpp"
#include "demo_paths.hpp"
#include "json_lines.hpp"
#include "scratch_directory.hpp"
#include "system/threads.hpp"

namespace {

using testkit::ChildRequest;
using testkit::ChildRun;
using testkit::Stream;

using Env = std::vector<std::pair<std::string, std::string>>;

// The demo's run; a demo that cannot be started fails the test there.
ChildRun run_or_throw(const ChildRequest& request) {
  // An error here means that there was no run at all; a demo that ran and exited with 101 is an
  // ordinary result. GoogleTest turns the exception into a failure of the calling test, which lets
  // the helpers return a plain ChildRun.
  std::expected<ChildRun, base::Error> run = testkit::run_child(request);
  if (!run) throw std::runtime_error(run.error().message());
  return std::move(*run);
}

// Runs the demo with the harness's settings cleared unless the test sets them, so that the
// environment the tests run in cannot change what they see.
ChildRequest demo_request(std::vector<std::string> args, Env env = {},
                          Stream target = Stream::captured) {
  ChildRequest request;
  request.program = HARNESS_DEMO_PATH;
  request.args = std::move(args);
  // A setting that the demo or the harness reads and that these tests depend on has to be in this
  // list, or a value from the developer's shell or the build system would reach the child.
  request.unset_env = {"TEST_THREADS",           "TEST_NOCAPTURE",       "NO_COLOR",
                       "DEMO_PARTNER_WAIT_MS",   "TEST_TIME_LIMITS",     "TEST_TOTAL_SHARDS",
                       "TEST_SHARD_INDEX",       "TEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE",
                       "TEST_PREMATURE_EXIT_FILE", "TESTBRIDGE_TEST_ONLY"};
  // A name may be in both lists, as TEST_THREADS is when a test sets it. The tests rely on the
  // value given here being the one the child sees.
  request.set_env = std::move(env);
  request.stdout_stream = target;
  return request;
}

// For runs that need nothing beyond arguments, settings and a target for standard output. Tests
// that change another stream or the program take the request from demo_request, alter it and pass
// it to run_or_throw themselves.
ChildRun run_demo(std::vector<std::string> args, Env env = {},
                  Stream target = Stream::captured) {
  return run_or_throw(demo_request(std::move(args), std::move(env), target));
}

// The search goes on one character after the start of a match, so overlapping matches count
// separately: "aa" is found twice in "aaa". The texts counted in this file cannot overlap
// themselves.
std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Added to failed expectations so that the log has the arguments and both streams of the child,
// without which a failure in a loop over cases could not be told from its neighbours.
std::string describe(const std::vector<std::string>& args, const ChildRun& run) {
  return testing::PrintToString(args) + "\n--- stdout ---\n" + run.out + "--- stderr ---\n" +
         run.err;
}

// --- Exit status, selection and counts -----------------------------------------------------------

struct RunCase {
  std::vector<std::string> args;
  // 101 when a test of the run failed and 0 otherwise. Ignored tests and an empty selection do not
  // count as failures.
  int status;
  std::string closing;             // the closing line up to the time taken
  std::vector<std::string> lines;  // each must be in the report
};

// The demo registers 17 tests, and in each case the five counts add up to that number: 9 + 6 + 2
// for the full run, 2 + 2 + 13 for "expected_failure". A test added to the demo changes the
// filtered-out count of nearly every case.
TEST(DemoRun, SelectsRunsAndCountsAsTheCommandLineSays) {
  // Several names select a test that matches any of them, and a skip wins over a name. With
  // --exact both compare whole names, so "--skip marked" removes nothing there, while without it
  // the same skip removes both marked_compile tests. "ignored_with_" matches ignored_with_reason
  // but not ignored_without_reason, which has an "o" in place of the underscore.
  const RunCase cases[] = {
      {{},
       101,
       "result: FAILED | 9 passed, 6 failed, 2 ignored, 0 measured, 0 filtered out",
       {"running 17 tests\n", "test passes_and_prints ... ok\n",
        "test equality_check_fails ... FAILED\n",
        "test ignored_with_reason ... ignored, needs a network\n",
        "test ignored_without_reason ... ignored\n",
        "test marked_compile_fail (compile fail) ... ok\n",
        "test marked_compile_only (compile only) ... ok\n",
        "\nfailed tests:\n    awkward_output_fails\n    equality_check_fails\n    expected_failure_but_passes\n"
        "    expected_failure_text_differs\n    returns_an_error\n    throws_runtime_error\n"}},
      {{"passes_and_prints"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 16 filtered out",
       {"running 1 test\n"}},
      {{"expected_failure"},
       101,
       "result: FAILED | 2 passed, 2 failed, 0 ignored, 0 measured, 13 filtered out",
       {}},
      {{"expected_failure", "--skip", "but_passes", "--skip=differs"},
       0,
       "result: ok | 2 passed, 0 failed, 0 ignored, 0 measured, 15 filtered out",
       {}},
      {{"marked", "passes_and"},
       0,
       "result: ok | 3 passed, 0 failed, 0 ignored, 0 measured, 14 filtered out",
       {}},
      {{"--exact", "expected_failure"},
       0,
       "result: ok | 0 passed, 0 failed, 0 ignored, 0 measured, 17 filtered out",
       {"running 0 tests\n"}},
      {{"--exact", "marked_compile_fail", "marked_compile_only"},
       0,
       "result: ok | 2 passed, 0 failed, 0 ignored, 0 measured, 15 filtered out",
       {}},
      {{"--exact", "--skip", "marked", "marked_compile_fail"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 16 filtered out",
       {}},
      {{"--exact", "--skip", "marked_compile_fail", "marked_compile_fail", "marked_compile_only"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 16 filtered out",
       {"test marked_compile_only (compile only) ... ok\n"}},
      {{"marked_compile", "--skip", "marked"},
       0,
       "result: ok | 0 passed, 0 failed, 0 ignored, 0 measured, 17 filtered out",
       {}},
      {{"ignored"},
       0,
       "result: ok | 0 passed, 0 failed, 2 ignored, 0 measured, 15 filtered out",
       {}},
      {{"--ignored"},
       0,
       "result: ok | 2 passed, 0 failed, 0 ignored, 0 measured, 15 filtered out",
       {"test ignored_with_reason ... ok\n", "test ignored_without_reason ... ok\n"}},
      {{"--include-ignored", "ignored_with_"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 16 filtered out",
       {}},
      {{"--ignored", "passes"},
       0,
       "result: ok | 0 passed, 0 failed, 0 ignored, 0 measured, 17 filtered out",
       {}},
      {{"throws_runtime_error"},
       101,
       "result: FAILED | 0 passed, 1 failed, 0 ignored, 0 measured, 16 filtered out",
       {}},
      {{"--", "passes_and_prints"},
       0,
       "result: ok | 1 passed, 0 failed, 0 ignored, 0 measured, 16 filtered out",
       {}},
  };
  for (const RunCase& c : cases) {
    // In the full run the partner tests may or may not overlap, depending on the machine's worker
    // count. They pass either way, so the counts hold; at worst each waits out the demo's default
    // of two seconds.
    const ChildRun run = run_demo(c.args);
    EXPECT_EQ(run.status(), c.status) << describe(c.args, run);
    // The line break in front and the bar behind fix both ends of the closing line, so a count
    // such as "1 passed" cannot match the tail of a larger one. The time after the bar differs
    // from run to run and is not compared.
    EXPECT_TRUE(contains(run.out, "\n" + c.closing + " | ")) << describe(c.args, run);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(contains(run.out, line)) << "missing: " << line << "\n" << describe(c.args, run);
    }
    // Capture is on in these cases, so even the failing tests' messages and their prints to
    // standard error appear in the report on standard output.
    EXPECT_EQ(run.err, "") << describe(c.args, run);
  }
}

// --- Command-line errors -------------------------------------------------------------------------

TEST(DemoRun, RejectsABadCommandLineWithOneErrorLine) {
  // The expected text is all of standard error, so a second message would fail the case. An option
  // given once in its short and once in its long form counts as repeated and is named by the long
  // form. A bad option is reported even beside --help or --list, which would otherwise end with
  // status 0.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "error: unknown option '--frobnicate'; see --help\n"},
      {{"-x"}, "error: unknown option '-x'; see --help\n"},
      {{"--test-thread=2"},
       "error: unknown option '--test-thread' (did you mean '--test-threads'?); see --help\n"},
      {{"--skip"}, "error: option '--skip' needs a value\n"},
      {{"--test-threads"}, "error: option '--test-threads' needs a value\n"},
      {{"--list=all"}, "error: option '--list' takes no value, but was given 'all'\n"},
      {{"--exact", "--exact"}, "error: option '--exact' was given more than once\n"},
      {{"-q", "--quiet"}, "error: option '--quiet' was given more than once\n"},
      {{"--test-threads", "0"},
       "error: invalid value '0' for option '--test-threads': expected a whole number greater than "
       "0\n"},
      {{"--test-threads=many"},
       "error: invalid value 'many' for option '--test-threads': expected a whole number greater "
       "than 0\n"},
      {{"--color", "sometimes"},
       "error: invalid value 'sometimes' for option '--color': expected auto, always or never\n"},
      {{"--ignored", "--include-ignored"},
       "error: options '--ignored' and '--include-ignored' cannot be used together\n"},
      {{"--help", "--bogus"}, "error: unknown option '--bogus'; see --help\n"},
      {{"--list", "--bogus"}, "error: unknown option '--bogus'; see --help\n"},
      // U+2192 has no place in any ANSI code page: on Windows it survives only when the command
      // line is read as UTF-16.
      {{"--to-\xe2\x86\x92"}, "error: unknown option '--to-\xe2\x86\x92'; see --help\n"},
  };
  for (const auto& [args, message] : cases) {
    const ChildRun run = run_demo(args);
    // A run with failed tests ends with 101 as well. The empty standard output is what shows that
    // the command line was refused before the report began.
    EXPECT_EQ(run.status(), 101) << describe(args, run);
    EXPECT_EQ(run.err, message) << describe(args, run);
    EXPECT_EQ(run.out, "") << "nothing runs: " << describe(args, run);
  }
}

TEST(DemoRun, RejectsABadWorkerSettingUnlessTheOptionIsGiven) {
  for (const char* value : {"0", "", "lots", "-1", "1.5"}) {
    // The selected test passes by itself, so the status can only come from the setting.
    const ChildRun run = run_demo({"passes_and_prints"}, {{"TEST_THREADS", value}});
    EXPECT_EQ(run.status(), 101) << value;
    EXPECT_EQ(run.err,
              "error: invalid value '" + std::string(value) +
                  "' for the setting TEST_THREADS: expected a whole number greater than 0\n");
    EXPECT_EQ(run.out, "") << value;
  }
  // The same bad value does no harm once the option gives the worker count.
  const ChildRun overridden =
      run_demo({"--test-threads", "1", "passes_and_prints"}, {{"TEST_THREADS", "0"}});
  EXPECT_EQ(overridden.status(), 0) << overridden.err;
}

// --- Listing and help
// ------------------------------------------------------------------------------

TEST(DemoRun, ListsTheSelectedTestsWithoutRunningThem) {
  // The filters work on a listing as they do on a run, and --ignored narrows it to the ignored
  // tests. A name that matches nothing is no error: the listing is the count line alone, with
  // status 0.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--list", "expected_failure_text"},
       "expected_failure_text_differs: test\nexpected_failure_text_matches: test\n\n"
       "2 tests, 0 benchmarks\n"},
      {{"--list", "--ignored"},
       "ignored_with_reason: test\nignored_without_reason: test\n\n2 tests, 0 benchmarks\n"},
      {{"--list", "--exact", "passes_and_prints"},
       "passes_and_prints: test\n\n1 test, 0 benchmarks\n"},
      {{"--list", "no_such_test"}, "0 tests, 0 benchmarks\n"},
  };
  for (const auto& [args, listing] : cases) {
    const ChildRun run = run_demo(args);
    EXPECT_EQ(run.status(), 0) << describe(args, run);
    EXPECT_EQ(run.out, listing) << describe(args, run);
    EXPECT_EQ(run.err, "");
  }
  const ChildRun all = run_demo({"--list"});
  // All 17 rows are here, the two ignored ones included, although no option asks for them. The
  // marker ends in a line break and so cannot match the count line below the rows.
  EXPECT_EQ(occurrences(all.out, ": test\n"), 17U) << all.out;
  EXPECT_TRUE(all.out.ends_with("\n17 tests, 0 benchmarks\n")) << all.out;
  EXPECT_FALSE(contains(all.out, "running")) << all.out;
}

TEST(DemoRun, HelpShowsTheProgramItsOptionsAndSettings) {
  for (const char* option : {"-h", "--help"}) {
    // The test name after the option would select something to run, which lets the checks below
    // show that help takes precedence over it.
    const ChildRun run = run_demo({option, "passes_and_prints"});
    EXPECT_EQ(run.status(), 0);
    EXPECT_TRUE(run.out.starts_with(std::string("Usage: ") + HARNESS_DEMO_PATH + " [OPTIONS]"))
        << run.out;
    for (const char* part :
         {"--exact", "--skip TEXT", "--ignored", "--include-ignored", "--list", "--test-threads N",
          "--nocapture", "--show-output", "-q, --quiet", "--color WHEN", "-h, --help",
          "Selection:", "TEST_THREADS", "TEST_NOCAPTURE", "NO_COLOR", "default worker count"}) {
      EXPECT_TRUE(contains(run.out, part)) << "missing " << part;
    }
    EXPECT_FALSE(contains(run.out, "running")) << "help runs nothing";
    // The demo sets no epilogue: the harness's own last line is the text's last.
    const std::size_t last_line = run.out.rfind('\n', run.out.size() - 2) + 1;
    // The search above starts two characters from the end to step over the final line break and
    // find the one before the last line. Only the start of that line is compared, since it goes on
    // with a value of the machine.
    EXPECT_TRUE(run.out.substr(last_line).starts_with("reports none; on this machine it is "))
        << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// --- Failure messages and capture ----------------------------------------------------------------

// A source path as reports show it: with the build platform's separator.
std::string native(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    // On Windows the preferred separator is a wide character, hence the cast. Where it is a slash
    // the path comes out unchanged.
    if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return out;
}

// Where the demo's failing equality check stands, read from the demo's source. GCC places the
// column of a call at its opening parenthesis.
std::string failing_check_place() {
  // Reading the place from the source means that lines can be added to the demo without touching
  // this test. A source that cannot be opened yields no lines and ends in the fallback text below.
  std::ifstream source(HARNESS_DEMO_SOURCE);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    // The search includes the first arguments of the call, so that it finds this check and no
    // other. The first match in the file is taken.
    const auto at = line.find("harness::check_eq(sum, 3,");
    if (at != std::string::npos) {
      // The offset counts from 0 and columns count from 1. With the call indented by two spaces,
      // the offset is 2 and the name is 17 characters long, so the parenthesis is in column 2 + 17
      // + 1 = 20.
      return native("harness/test/demo/demo_main.cpp") + ":" + std::to_string(number) + ":" +
             std::to_string(at + std::string_view("harness::check_eq").size() + 1);
    }
  }
  // This text becomes part of the expected message, so a check that has moved or changed shows its
  // cause in the failed comparison.
  return "(the check is not in " + std::string(HARNESS_DEMO_SOURCE) + ")";
}

TEST(DemoRun, TheFailureMessageNamesTheTestThePlaceAndTheMessage) {
  // The demo compares 1 + 1 with 3, which gives the two values. The text is used for both the
  // captured and the uncaptured runs: only the stream it goes to may differ, not its wording.
  const std::string message = "test equality_check_fails failed at " + failing_check_place() +
                              ":\none and one make three\nactual:   2\nexpected: 3\n";
  const ChildRun captured = run_demo({"equality_check_fails"});
  EXPECT_EQ(captured.status(), 101);
  EXPECT_TRUE(
      contains(captured.out, "\nfailures:\n\n---- equality_check_fails output ----\n" + message))
      << describe({}, captured);
  EXPECT_EQ(captured.err, "") << "capture is on: the message is in the report only";

  // The option and the setting must turn capture off in the same way.
  for (const auto& [args, env] : std::vector<std::pair<std::vector<std::string>, Env>>{
           {{"--nocapture", "equality_check_fails"}, {}},
           {{"equality_check_fails"}, {{"TEST_NOCAPTURE", "1"}}}}) {
    const ChildRun uncaptured = run_demo(args, env);
    EXPECT_EQ(uncaptured.status(), 101);
    EXPECT_EQ(uncaptured.err, message) << describe(args, uncaptured);
    // Without capture the failure has already been written to standard error, so the report has no
    // output section. The closing list of failed names stays.
    EXPECT_FALSE(contains(uncaptured.out, "output ----")) << describe(args, uncaptured);
    EXPECT_TRUE(contains(uncaptured.out, "\nfailed tests:\n    equality_check_fails\n"));
  }
}

TEST(DemoRun, OtherWaysOfFailingNameTheTestAndItsMessage) {
  // Each name stands here twice because the row's line and column in the demo lie between the two
  // parts. They are left out so that an edit to the demo does not break the comparison.
  const std::pair<std::string, std::string> cases[] = {
      {"throws_runtime_error",
       "test throws_runtime_error failed: its body threw an exception (test at "
       "harness/test/demo/demo_main.cpp:"},
      {"throws_runtime_error", "):\nboom from the body\n"},
      {"returns_an_error",
       "test returns_an_error failed: its body returned an error (test at "
       "harness/test/demo/demo_main.cpp:"},
      {"returns_an_error", "):\nthe body returned this error\n"},
  };
  for (const auto& [name, part] : cases) {
    // The whole name is given so that one test runs and the status and the message can only be its
    // own.
    const ChildRun run = run_demo({"--exact", name});
    EXPECT_EQ(run.status(), 101);
    EXPECT_TRUE(contains(run.out, "test " + name + " ... FAILED\n")) << run.out;
    EXPECT_TRUE(contains(run.out, part)) << "missing " << part << "\n" << run.out;
  }
}

TEST(DemoRun, ShowsCapturedOutputOnlyWhereAsked) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    // True when the text is expected under the heading for passed tests. A passing test's output
    // is dropped unless --show-output asks for it.
    bool in_report_section;
    // True when the prints are expected to go straight through, each to the stream the body chose.
    bool on_console;
  };
  // The value of TEST_NOCAPTURE matters and not only its presence: "0" leaves capture on, while
  // "yes" turns it off.
  const Case cases[] = {
      {{"passes_and_prints"}, {}, false, false},
      {{"passes_and_prints"}, {{"TEST_NOCAPTURE", "0"}}, false, false},
      {{"--show-output", "passes_and_prints"}, {}, true, false},
      {{"--nocapture", "passes_and_prints"}, {}, false, true},
      {{"passes_and_prints"}, {{"TEST_NOCAPTURE", "yes"}}, false, true},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_demo(c.args, c.env);
    EXPECT_EQ(run.status(), 0) << describe(c.args, run);
    // The section holds what the body wrote to both streams, in the order of the prints, and all
    // of it goes to standard output.
    EXPECT_EQ(contains(run.out,
                       "\noutput of passed tests:\n\n---- passes_and_prints output ----\n"
                       "hello from passes_and_prints\n"
                       "a note on standard error from passes_and_prints\n"),
              c.in_report_section)
        << describe(c.args, run);
    // This looks for the line anywhere on standard output. In the cases where neither flag is set
    // it shows that the captured text was dropped and not merely printed elsewhere.
    EXPECT_EQ(contains(run.out, "hello from passes_and_prints\n"),
              c.in_report_section || c.on_console)
        << describe(c.args, run);
    EXPECT_EQ(run.err, c.on_console ? "a note on standard error from passes_and_prints\n" : "")
        << describe(c.args, run);
  }
}

// --- Expected failures ---------------------------------------------------------------------------

TEST(DemoRun, ExpectedFailuresPassOnlyWhenTheyFailAsExpected) {
  // The first part of each case has to be the test's result line, because the expected status is
  // read from it below. The text_differs body fails with "permission denied" while its row expects
  // "disk is full", so a failure alone is not enough.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"expected_failure_any_fails",
       {"test expected_failure_any_fails ... ok (failed as expected)\n"}},
      {"expected_failure_text_matches",
       {"test expected_failure_text_matches ... ok (failed as expected)\n"}},
      {"expected_failure_text_differs",
       {"test expected_failure_text_differs ... FAILED\n",
        "cannot save the file: permission denied\ntest expected_failure_text_differs failed as "
        "expected, but its message does not contain the expected text \"disk is full\"\n"}},
      {"expected_failure_but_passes",
       {"test expected_failure_but_passes ... FAILED\n",
        "test expected_failure_but_passes passed, but it is expected to fail (test at "}},
  };
  for (const auto& [name, parts] : cases) {
    const ChildRun run = run_demo({"--exact", name});
    // A first part with "... ok" means status 0, and anything else means 101.
    const bool passes = contains(parts.front(), "... ok");
    EXPECT_EQ(run.status(), passes ? 0 : 101) << run.out;
    for (const std::string& part : parts) {
      EXPECT_TRUE(contains(run.out, part)) << "missing " << part << "\n" << run.out;
    }
  }
}

// --- Workers
// ---------------------------------------------------------------------------------------

TEST(DemoRun, TwoWorkersRunThePartnersTogether) {
  const std::pair<std::vector<std::string>, Env> cases[] = {
      {{"--test-threads", "2"}, {}},
      {{}, {{"TEST_THREADS", "2"}}},
      {{"--test-threads", "2"}, {{"TEST_THREADS", "1"}}},  // the option wins
  };
  for (const auto& [extra, env] : cases) {
    // The name selects both partners. They pass whether they meet or not, so only their printed
    // output tells the cases apart, and --show-output is needed to see it.
    std::vector<std::string> args{"--show-output", "waits_for_partner"};
    args.insert(args.end(), extra.begin(), extra.end());
    Env full_env = env;
    // The minute is an upper limit and not a delay: the second partner to arrive wakes the first,
    // and both go on at once. It leaves room for a loaded machine that starts the second worker
    // late.
    full_env.emplace_back("DEMO_PARTNER_WAIT_MS", "60000");
    const ChildRun run = run_demo(args, full_env);
    EXPECT_EQ(run.status(), 0) << describe(args, run);
    // Two matches are needed, one from each partner. The demo never clears the flag that they met,
    // so the one that wakes later still sees it.
    EXPECT_EQ(occurrences(run.out, "partner was running: yes\n"), 2U) << describe(args, run);
  }
}

TEST(DemoRun, OneWorkerRunsThePartnersOneAfterTheOther) {
  // The first partner has left, and lowered the count of running partners again, before the second
  // one starts. The count never reaches two.
  const std::pair<std::vector<std::string>, Env> cases[] = {
      {{"--test-threads", "1"}, {}},
      {{}, {{"TEST_THREADS", "1"}}},
  };
  for (const auto& [extra, env] : cases) {
    std::vector<std::string> args{"--show-output", "waits_for_partner"};
    args.insert(args.end(), extra.begin(), extra.end());
    Env full_env = env;
    // Here each partner waits its full time in vain, so the time is kept short: about 0.1 seconds
    // for the pair.
    full_env.emplace_back("DEMO_PARTNER_WAIT_MS", "50");
    const ChildRun run = run_demo(args, full_env);
    EXPECT_EQ(run.status(), 0) << describe(args, run);
    EXPECT_EQ(occurrences(run.out, "partner was running: no\n"), 2U) << describe(args, run);
    const auto a = run.out.find("test waits_for_partner_a ... ok\n");
    const auto b = run.out.find("test waits_for_partner_b ... ok\n");
    // Only the second position needs a check of its own. If the first line were missing, its
    // position would be npos, the largest value, and the comparison below would fail.
    ASSERT_NE(b, std::string::npos) << run.out;
    EXPECT_LT(a, b) << "registry order";
  }
}

TEST(DemoRun, EachTestRunsOnAThreadNamedAfterIt) {
  // One worker is asked for to show that the body leaves the main thread even when nothing runs
  // beside it. The demo compares the body's thread with the one it recorded at the start of main.
  const ChildRun run = run_demo({"--show-output", "--test-threads", "1", "reports_its_thread"});
  EXPECT_EQ(run.status(), 0);
  // Platforms limit the length of a thread name, Linux to 15 characters, and this name has 18. The
  // expected text is therefore shortened by the harness's own function and limit.
  const std::string expected_name = harness::internal::shorten_thread_name(
      "reports_its_thread", harness::internal::thread_name_limit());
  EXPECT_TRUE(contains(run.out, "thread name: " + expected_name + "\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "own thread: yes\n")) << run.out;
}

// --- Report form
// ------------------------------------------------------------------------------------

TEST(DemoRun, QuietPrintsOneCharacterPerTest) {
  for (const char* option : {"-q", "--quiet"}) {
    // One worker fixes the order of the marks. The names select four expected_failure tests, of
    // which the middle two fail, and then two ignored ones, which gives ".FF.ii".
    const ChildRun run = run_demo({option, "--test-threads", "1", "expected_failure", "ignored"});
    EXPECT_EQ(run.status(), 101);
    EXPECT_TRUE(run.out.starts_with("running 6 tests\n.FF.ii\n")) << run.out;
    EXPECT_FALSE(contains(run.out, " ... ")) << run.out;
  }
}

TEST(DemoRun, ColoursOnlyWhenAskedOrOnATerminal) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    bool color;
  };
  // --color always holds even when NO_COLOR is set, so the setting matters only where the option
  // leaves the choice open.
  const Case cases[] = {
      {{"passes_and_prints"}, {}, false},  // standard output is a file
      {{"--color", "auto", "passes_and_prints"}, {}, false},
      {{"--color", "always", "passes_and_prints"}, {}, true},
      {{"--color=always", "passes_and_prints"}, {{"NO_COLOR", "1"}}, true},
      {{"--color", "never", "passes_and_prints"}, {}, false},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_demo(c.args, c.env);
    EXPECT_EQ(contains(run.out, "test passes_and_prints ... \x1b[32mok\x1b[0m\n"), c.color)
        << describe(c.args, run);
    // The check above covers one line; this one covers the whole report, so a stray escape code in
    // the heading or the closing line would fail the uncoloured cases.
    EXPECT_EQ(contains(run.out, "\x1b"), c.color) << describe(c.args, run);
  }
}

// --- A report that cannot be written
// ----------------------------------------------------------------

TEST(DemoRun, AReportToAFullDeviceIsAnErrorAndStatus101) {
  if (!testkit::full_device_available()) GTEST_SKIP() << "this platform has no full device";
  // Without such a device the first, third and fourth case would end with 0, so their status comes
  // from the failed write alone. The second runs the whole demo, failing tests included, and still
  // has to leave one error line on standard error. The words after "when" tell which of the three
  // texts was lost.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"passes_and_prints"}, "error: io error when writing the report: No space left on device\n"},
      {{}, "error: io error when writing the report: No space left on device\n"},
      {{"--list"}, "error: io error when listing tests: No space left on device\n"},
      {{"--help"}, "error: io error when writing the usage text: No space left on device\n"},
  };
  for (const auto& [args, message] : cases) {
    const ChildRun run = run_demo(args, {}, Stream::full_device);
    EXPECT_EQ(run.status(), 101) << describe(args, run);
    EXPECT_EQ(run.err, message) << describe(args, run);
  }
}

// Where a program started without a standard stream gets the null device in its place, the run
// goes as with >/dev/null (or 2>/dev/null, <&-): the report of a closed standard output goes
// nowhere and is no failed write, and standard error is no pipe or file opened later.
TEST(DemoRun, AClosedStandardStreamIsTheNullDevice) {
  // This condition is the opposite of the one in
  // AReportWithoutAStandardOutputIsAnErrorAndStatus101, so on a given platform one of the two
  // tests runs and the other is skipped.
  if (!testkit::closed_stream_leaves_free_number()) {
    GTEST_SKIP() << "here a missing standard stream stays missing";
  }
  struct Case {
    // Names the case in failure messages, since two of them have the same arguments.
    const char* what;
    std::vector<std::string> args;
    bool stdin_closed;
    Stream stdout_target;
    bool stderr_closed;
    int status;
  };
  // passes_and_prints prints to both streams, so with --nocapture it writes to each.
  const Case cases[] = {
      {"standard output", {"passes_and_prints"}, false, Stream::closed, false, 0},
      {"standard output, a listing", {"--list"}, false, Stream::closed, false, 0},
      {"standard output, a failing test", {"equality_check_fails"}, false, Stream::closed,
       false, 101},
      {"input and error", {"--nocapture", "passes_and_prints"}, true, Stream::captured, true, 0},
      {"all three", {"--nocapture", "passes_and_prints"}, true, Stream::closed, true, 0},
  };
  for (const Case& c : cases) {
    // run_demo has a parameter for standard output only, so the request is built first and the
    // other two streams are changed on it.
    ChildRequest request = demo_request(c.args, {}, c.stdout_target);
    if (c.stdin_closed) request.stdin_stream = Stream::closed;
    if (c.stderr_closed) request.stderr_stream = Stream::closed;
    const ChildRun run = run_or_throw(request);
    EXPECT_EQ(run.status(), c.status) << c.what << "\n" << describe(c.args, run);
    // For a closed standard error there is nothing to collect. In the other cases this shows that
    // no write error was reported, which matters for the failing test: its 101 comes from the test
    // and not from a lost report.
    EXPECT_EQ(run.err, "") << c.what;
    // The report can be read back only where standard output is captured. There it must hold the
    // usual heading, print and result although the two streams around it were closed.
    if (c.stdout_target == Stream::captured) {
      EXPECT_TRUE(run.out.starts_with("running 1 test\n")) << c.what << "\n" << run.out;
      EXPECT_TRUE(contains(run.out, "hello from passes_and_prints\n")) << c.what << "\n"
                                                                       << run.out;
      EXPECT_TRUE(contains(run.out, "\nresult: ok | 1 passed, 0 failed")) << c.what << "\n"
                                                                          << run.out;
    }
  }
}

// Where a missing standard output stays missing, writing the report fails.
TEST(DemoRun, AReportWithoutAStandardOutputIsAnErrorAndStatus101) {
  if (testkit::closed_stream_leaves_free_number()) {
    GTEST_SKIP() << "here a missing standard output is the null device";
  }
  // The reason after the prefix is the system's own text and is not compared. Counting the line
  // breaks makes up for that: the error must be one line, with no second message after it.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"passes_and_prints"}, "error: io error when writing the report: "},
      {{"--list"}, "error: io error when listing tests: "},
  };
  for (const auto& [args, prefix] : cases) {
    const ChildRun run = run_demo(args, {}, Stream::closed);
    EXPECT_EQ(run.status(), 101) << describe(args, run);
    EXPECT_TRUE(run.err.starts_with(prefix)) << describe(args, run);
    EXPECT_EQ(occurrences(run.err, "\n"), 1U) << describe(args, run);
  }
}

// A reader that has gone away (a closed pipe, as after `| head`) is a failed write like any other,
// not a signal that ends the program before it can say so.
TEST(DemoRun, AReportToAPipeWithoutAReaderIsAnErrorAndStatus101) {
  // As with a closed standard output, only the start of the message is fixed. Status 101 also
  // shows that the program reached its own exit.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"passes_and_prints"}, "error: io error when writing the report: "},
      {{"--list"}, "error: io error when listing tests: "},
  };
  for (const auto& [args, prefix] : cases) {
    const ChildRun run = run_demo(args, {}, Stream::pipe_without_reader);
    EXPECT_EQ(run.status(), 101) << describe(args, run);
    EXPECT_TRUE(run.err.starts_with(prefix)) << describe(args, run);
    EXPECT_EQ(occurrences(run.err, "\n"), 1U) << describe(args, run);
  }
}

// --- Reports for programs: durations, JUnit, JSON, shards ---------------------------------------

using testkit::ScratchDirectory;
using testkit::read_file;
using testkit::write_file;

using testkit::json_lines;

TEST(DemoRun, DurationsAndTimeLimitsFromOptionAndSetting) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    int status;
    std::string part;
  };
  // The two limits are in milliseconds, the critical one last. With 0:0 any measurable time is
  // past both, and a partner test run alone waits its full 20ms, so it reliably takes time.
  // --durations only marks it, while --fail-slow fails it. The largest accepted limit follows from
  // signed 64-bit nanoseconds: 9223372036854 * 1000000 still fits below 9223372036854775807, while
  // 10000000000000 * 1000000 is 10^19 and does not.
  const Case cases[] = {
      {{"--durations", "--exact", "passes_and_prints"}, {{"TEST_TIME_LIMITS", "unit=3600000:3600000"}},
       0, "test passes_and_prints ... ok ("},
      {{"--durations", "--exact", "waits_for_partner_a"},
       {{"TEST_TIME_LIMITS", "unit=0:0"}, {"DEMO_PARTNER_WAIT_MS", "20"}},
       0, "s, very slow)\n"},
      {{"--fail-slow", "--exact", "waits_for_partner_a"},
       {{"TEST_TIME_LIMITS", "unit=0:0"}, {"DEMO_PARTNER_WAIT_MS", "20"}},
       101, ", longer than the critical limit of 0.000000s for unit tests\n"},
      {{"--exact", "passes_and_prints"}, {{"TEST_TIME_LIMITS", "unit=5"}}, 101,
       "error: invalid value 'unit=5' for the setting TEST_TIME_LIMITS: expected "},
      // A limit whose nanoseconds do not fit is refused before it could wrap around to a
      // negative one that every test is past.
      {{"--fail-slow", "--exact", "passes_and_prints"},
       {{"TEST_TIME_LIMITS", "unit=1000:10000000000000"}}, 101,
       "error: invalid value 'unit=1000:10000000000000' for the setting TEST_TIME_LIMITS: the "
       "critical limit of unit is larger than 9223372036854 milliseconds\n"},
      {{"--fail-slow", "--exact", "passes_and_prints"},
       {{"TEST_TIME_LIMITS", "unit=9223372036854:9223372036854"}}, 0,
       "test passes_and_prints ... ok ("},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_demo(c.args, c.env);
    EXPECT_EQ(run.status(), c.status) << describe(c.args, run);
    // Rejected settings are reported on standard error and the rest on standard output, so both
    // are searched as one text.
    EXPECT_TRUE(contains(run.out + run.err, c.part)) << c.part << "\n" << describe(c.args, run);
  }
}

// One ignored, one passing and one failing test, and one that passes with a note. --exact comes
// first and applies to the names after it, so the list can be appended to a test's own options.
// The JUnit and JSON tests share it, and a change here alters the counts in both.
const std::vector<std::string> junit_selection{"--exact", "ignored_with_reason", "passes_and_prints",
                                               "awkward_output_fails", "notes_on_a_passing_test"};

TEST(DemoRun, WritesTheJunitReportByOptionOrSetting) {
  const ScratchDirectory dir;
  std::vector<std::string> args{"--junit", dir.file("by-option.xml")};
  args.insert(args.end(), junit_selection.begin(), junit_selection.end());
  const ChildRun by_option = run_demo(args);
  // The failing test sets the status. That standard error is empty shows that the report file
  // itself was written without trouble.
  EXPECT_EQ(by_option.status(), 101) << describe(args, by_option);
  EXPECT_EQ(by_option.err, "");
  const std::string xml = read_file(dir.file("by-option.xml"));
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << xml;
  EXPECT_TRUE(contains(xml, "<testsuite name=\"harness_demo\" tests=\"4\" failures=\"1\"")) << xml;
  // Nothing in the file that XML 1.0 cannot hold: no C0 control but tab and line feed.
  for (const char c : xml) {
    // Plain char may be signed, and a UTF-8 byte such as 0xc3 would then be negative and pass for
    // a control. The check also rules out a carriage return, which the failing test prints.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_FALSE(u < 0x20 && c != '\t' && c != '\n') << static_cast<int>(u);
  }
  // The failing test prints "]]>", which ends a CDATA section and may not stand as it is in XML
  // text either. The '>' has to arrive as an entity.
  EXPECT_TRUE(contains(xml, "]]&gt; end")) << xml;
  EXPECT_FALSE(contains(xml, "this note must not be shown")) << xml;

  const ChildRun by_setting = run_demo({"--exact", "passes_and_prints"},
                                       {{"XML_OUTPUT_FILE", dir.file("by-setting.xml")}});
  EXPECT_EQ(by_setting.status(), 0) << describe({}, by_setting);
  EXPECT_TRUE(contains(read_file(dir.file("by-setting.xml")), "<testcase name=\"passes_and_prints\""));

  // The option replaces the setting and is not added to it: the file named by the setting must not
  // even be created.
  const ChildRun option_wins =
      run_demo({"--junit", dir.file("wins.xml"), "--exact", "passes_and_prints"},
               {{"XML_OUTPUT_FILE", dir.file("loses.xml")}});
  EXPECT_EQ(option_wins.status(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("wins.xml")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("loses.xml")));

  // Missing directories on the way are made, and said nowhere.
  const std::string deeper = (dir.path() / "made" / "for" / "report.xml").string();
  const ChildRun made = run_demo({"--junit", deeper, "--exact", "passes_and_prints"});
  EXPECT_EQ(made.status(), 0) << describe({}, made);
  EXPECT_EQ(made.err, "");
  EXPECT_FALSE(contains(made.out, "made")) << made.out;
  EXPECT_TRUE(contains(read_file(deeper), "<testcase name=\"passes_and_prints\""));
}

// A place that cannot take the report is refused before anything runs, by option or by setting.
TEST(DemoRun, RefusesAJunitPlaceThatCannotBeWrittenBeforeAnythingRuns) {
  const ScratchDirectory dir;
  // A regular file stands where the path needs a directory, so creating the directory fails
  // whatever rights the user has.
  write_file(dir.path() / "a-file", "not a directory");
  const std::string below_file = (dir.path() / "a-file" / "report.xml").string();
  // The expected text goes through the same quoting function as the harness's messages, so a
  // scratch path with unusual characters still matches.
  const std::string quoted_file = base::quote_text(dir.file("a-file"), '\'');
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string starts;
  };
  // The second case names an existing directory as the report. The other two name the same
  // impossible path by option and by setting, and the message must say which of them it came from.
  const Case cases[] = {
      {{"--junit", below_file},
       {},
       "error: cannot write the JUnit report " + base::quote_text(below_file, '\'') +
           ", named by --junit: cannot create the directory " + quoted_file + ": "},
      {{"--junit", dir.path().string()},
       {},
       "error: cannot write the JUnit report " + base::quote_text(dir.path().string(), '\'') +
           ", named by --junit: "},
      {{},
       {{"XML_OUTPUT_FILE", below_file}},
       "error: cannot write the JUnit report " + base::quote_text(below_file, '\'') +
           ", named by XML_OUTPUT_FILE: cannot create the directory " + quoted_file + ": "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--exact", "passes_and_prints"});
    const ChildRun run = run_demo(args, c.env);
    EXPECT_EQ(run.status(), 101) << describe(args, run);
    EXPECT_EQ(run.out, "") << "nothing runs: " << describe(args, run);
    EXPECT_TRUE(run.err.starts_with(c.starts)) << describe(args, run);
    // The prefix and the final line break make up size() + 1 characters, so anything above that is
    // at least one character of reason.
    EXPECT_GT(run.err.size(), c.starts.size() + 1) << "the system's reason follows";
    EXPECT_EQ(occurrences(run.err, "\n"), 1U) << run.err;
  }
  // A refused run leaves the directory as it was: no half-made path, no empty report, and the file
  // in the way keeps its text.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a-file"});
  EXPECT_EQ(read_file(dir.path() / "a-file"), "not a directory");
}

// What the check cannot foresee fails where the report is written, after the console report.
TEST(DemoRun, AJunitReportThatFailsAtTheEndIsAnErrorAfterTheReport) {
  if (!testkit::full_device_available()) GTEST_SKIP() << "this platform has no full device";
  // The device can be opened, so the check before the run accepts it, and only the write itself
  // fails.
  const ChildRun failed = run_demo({"--junit", "/dev/full", "--exact", "passes_and_prints"});
  EXPECT_EQ(failed.status(), 101);
  // No test failed, yet the verdict is FAILED. The write must therefore have been tried before the
  // closing line is printed.
  EXPECT_TRUE(contains(failed.out, "\nresult: FAILED | 1 passed, 0 failed")) << failed.out;
  EXPECT_EQ(failed.err, "error: cannot write the JUnit report '/dev/full': No space left on device\n");
}

TEST(DemoRun, TheJsonStreamCarriesAwkwardOutputExactly) {
  // One worker keeps the events of different tests from mixing and gives the first line a known
  // worker count.
  std::vector<std::string> args{"--json", "--test-threads", "1"};
  args.insert(args.end(), junit_selection.begin(), junit_selection.end());
  const ChildRun run = run_demo(args);
  EXPECT_EQ(run.status(), 101);
  EXPECT_EQ(run.err, "");
  const auto lines = json_lines(run.out);
  // A single passing test gives four lines, as JsonOptionsAndTheirErrors shows. The three further
  // tests here, one of them ignored, bring the stream to nine.
  ASSERT_EQ(lines.size(), 9U) << run.out;
  EXPECT_EQ(lines[0]["tests"], 4);
  EXPECT_EQ(lines[0]["workers"], 1);
  const testkit::Value* failed = nullptr;
  // Not every line need have an "event", so the lookup gives an empty text where it is missing.
  // The pointer refers into lines, which must stay unchanged while it is used.
  for (const auto& line : lines) {
    if (line.value("event", "") == "failed") failed = &line;
  }
  ASSERT_NE(failed, nullptr) << run.out;
  EXPECT_EQ((*failed)["name"], "awkward_output_fails");
  // Both streams of the body are joined in one text. Control characters, the noncharacter and the
  // accented letter come back unchanged once the JSON is decoded. Only ill-formed bytes are
  // rewritten, each as visible text such as \xff, because a JSON string holds Unicode text and
  // cannot carry them.
  EXPECT_EQ((*failed)["output"],
            "tab\there, quotes \" and ', ampersand & <tag> ]]> end\n"
            "controls: \x01\x07\x1b[31mred\x1b[0m \x7f cr\r\n"
            "bad utf-8: \\xff\\xfe \\xc3( \\xed\\xa0\\x80 nonchar \xef\xbf\xbe ok: \xc3\xa9\n");
  // The start of the message holds the place in the demo, so only the end is compared.
  EXPECT_TRUE((*failed)["message"].string().ends_with(
      ":\nmessage with \"quotes\" <and> & \x1b escape ]]>\n"))
      << (*failed)["message"];
  // Both sides are compared as parsed values, so it does not matter how the stream spells the
  // escape character.
  EXPECT_EQ((*failed)["notes"], testkit::Value::parse(R"([{"title":"note <&>\"",
                                                        "text":"note text ]]> \u001b[2J"}])"));
  EXPECT_TRUE((*failed)["file"].string().ends_with("demo_main.cpp"));
  EXPECT_EQ(lines.back()["verdict"], "failed");
  EXPECT_FALSE(contains(run.out, "this note must not be shown"));
}

TEST(DemoRun, JsonOptionsAndTheirErrors) {
  // This pair is refused like other bad command lines, with status 101 and nothing on standard
  // output.
  const ChildRun quiet = run_demo({"--json", "--quiet"});
  EXPECT_EQ(quiet.status(), 101);
  EXPECT_EQ(quiet.err, "error: options '--json' and '--quiet' cannot be used together\n");
  EXPECT_EQ(quiet.out, "");

  const ChildRun uncaptured = run_demo({"--json", "--nocapture", "--exact", "passes_and_prints"});
  EXPECT_EQ(uncaptured.status(), 0);
  // Without capture the body's print to standard output would land between the JSON lines and
  // break the stream for a program that reads it. It goes to standard error instead, and the four
  // lines stay whole.
  EXPECT_EQ(json_lines(uncaptured.out).size(), 4U) << uncaptured.out;
  EXPECT_FALSE(contains(uncaptured.out, "hello from")) << uncaptured.out;
  EXPECT_TRUE(contains(uncaptured.err, "hello from passes_and_prints\n")) << uncaptured.err;

  const ChildRun shown = run_demo({"--json", "--show-output", "--exact", "passes_and_prints"});
  const auto lines = json_lines(shown.out);
  ASSERT_EQ(lines.size(), 4U) << shown.out;
  // A passing test's output is in its line because --show-output was given. The two prints are
  // joined in the order they were made.
  EXPECT_EQ(lines[2]["output"],
            "hello from passes_and_prints\na note on standard error from passes_and_prints\n");

  const ChildRun listed = run_demo({"--list", "--json", "--exact", "ignored_with_reason"});
  EXPECT_EQ(listed.status(), 0);
  const auto listing = json_lines(listed.out);
  ASSERT_EQ(listing.size(), 2U) << listed.out;
  EXPECT_EQ(listing[0]["name"], "ignored_with_reason");
  EXPECT_EQ(listing[0]["kind"], "unit");
  EXPECT_EQ(listing[0]["ignored"], true);
  // Only the type is checked, since the row's line changes with each edit above it in the demo.
  EXPECT_TRUE(listing[0]["line"].is_number_unsigned());
  EXPECT_EQ(listing[1], testkit::Value::parse(R"({"type":"list","tests":1,"benchmarks":0})"));
}

// Every selected test runs in exactly one shard, by option or by the build system's settings.
TEST(DemoRun, ShardsSplitTheSelectedTestsWithoutOverlap) {
  // A multiset keeps duplicates, so a test listed by two shards would make the comparison at the
  // end fail. A plain set would hide it.
  std::multiset<std::string> seen;
  for (int shard = 1; shard <= 3; ++shard) {
    const std::vector<std::string> args{"--list", "--shard",
                                        std::to_string(shard) + "/3", "expected_failure"};
    const ChildRun by_option = run_demo(args);
    EXPECT_EQ(by_option.status(), 0) << describe(args, by_option);
    // The option counts shards from 1 and the setting from 0: the third shard is "3/3" by option
    // and index 2 by setting. Both must give the same listing, byte for byte.
    const ChildRun by_setting = run_demo({"--list", "expected_failure"},
                                         {{"TEST_TOTAL_SHARDS", "3"},
                                          {"TEST_SHARD_INDEX", std::to_string(shard - 1)}});
    EXPECT_EQ(by_setting.out, by_option.out);
    // Each row is a name followed by ": test" and a line break, seven characters in all. The name
    // is cut from the start of the row to that marker, and the next row starts seven characters
    // on. The count line has no marker and ends the loop.
    std::size_t start = 0;
    for (auto end = by_option.out.find(": test\n"); end != std::string::npos;
         end = by_option.out.find(": test\n", start)) {
      seen.insert(by_option.out.substr(start, end - start));
      start = end + 7;
    }
  }
  EXPECT_EQ(seen, (std::multiset<std::string>{
                      "expected_failure_any_fails", "expected_failure_but_passes",
                      "expected_failure_text_differs", "expected_failure_text_matches"}));

  // Four of the 17 tests match the name, and the second of two shards gets two of them. The other
  // shard's two count as filtered out along with the 13 that do not match, which makes 15.
  const ChildRun run = run_demo({"--shard", "2/2", "expected_failure"});
  EXPECT_TRUE(contains(run.out, "running 2 tests\n")) << run.out;
  EXPECT_TRUE(contains(run.out, " 15 filtered out | ")) << run.out;
  // Both settings are invalid here, and with the option given they must not be reported. Shard 1
  // of 1 is the whole selection.
  const ChildRun option_wins = run_demo({"--shard", "1/1", "--exact", "passes_and_prints"},
                                        {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "x"}});
  EXPECT_EQ(option_wins.status(), 0) << option_wins.err;
}

TEST(DemoRun, RefusesBadShardSettings) {
  // The index counts from 0, so with two shards only 0 and 1 are valid and 2 is the first value
  // refused. A total without an index is an error and not a guess at the first shard.
  const std::pair<Env, std::string> cases[] = {
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "error: invalid value '0' for the setting TEST_TOTAL_SHARDS: expected a whole number greater "
       "than 0\n"},
      {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}},
       "error: invalid value '2' for the setting TEST_SHARD_INDEX: expected a whole number less than "
       "TEST_TOTAL_SHARDS (2)\n"},
      {{{"TEST_TOTAL_SHARDS", "2"}},
       "error: the setting TEST_TOTAL_SHARDS is set, but TEST_SHARD_INDEX is not\n"},
  };
  for (const auto& [env, message] : cases) {
    const ChildRun run = run_demo({"--exact", "passes_and_prints"}, env);
    EXPECT_EQ(run.status(), 101);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
  }
}

TEST(DemoRun, HonoursTheBuildSystemsFilesAndFilter) {
  const ScratchDirectory dir;
  const std::string status = dir.file("shard-status");
  const std::string premature = dir.file("premature-exit");
  // No arguments are given, so the filter setting alone narrows the run. The status shows it too:
  // the whole demo would end with 101. The status file is expected although no shard settings are
  // present.
  const ChildRun run = run_demo({}, {{"TEST_SHARD_STATUS_FILE", status},
                                     {"TEST_PREMATURE_EXIT_FILE", premature},
                                     {"TESTBRIDGE_TEST_ONLY", "passes_and_prints"}});
  EXPECT_EQ(run.status(), 0) << describe({}, run);
  EXPECT_TRUE(contains(run.out, "running 1 test\n")) << run.out;
  EXPECT_TRUE(std::filesystem::exists(status)) << "the status file says that the program shards";
  EXPECT_FALSE(std::filesystem::exists(premature)) << "removed before a normal exit";

  // A name on the command line replaces the filter setting. Had the two been combined, the run
  // would have had no test or three, and not the two marked ones.
  const ChildRun filter_wins =
      run_demo({"marked"}, {{"TESTBRIDGE_TEST_ONLY", "passes_and_prints"}});
  EXPECT_TRUE(contains(filter_wins.out, "running 2 tests\n")) << filter_wins.out;

  // Unlike the directories of a JUnit report, the missing directory of a status file is not made.
  // The run is refused before any test starts.
  const std::string nowhere = dir.file("no-such-dir/status");
  const ChildRun refused = run_demo({}, {{"TEST_SHARD_STATUS_FILE", nowhere}});
  EXPECT_EQ(refused.status(), 101);
  EXPECT_TRUE(refused.err.starts_with("error: cannot create " +
                                      base::quote_text(nowhere, '\'') +
                                      ", named by TEST_SHARD_STATUS_FILE: "))
      << refused.err;
  EXPECT_EQ(refused.out, "");
}

// --- A program on the harness as a library -------------------------------------------------------

// Its tests are defined in two files, in no order, and never listed by hand.
TEST(LibraryDemo, RunsEveryHarnessTestOfTheProgramInAscendingNameOrder) {
  // Only the program is exchanged, so this child gets the same cleared environment and captured
  // output as the demo.
  const auto run_library_demo = [](std::vector<std::string> args) {
    ChildRequest request = demo_request(std::move(args));
    request.program = HARNESS_LIBRARY_DEMO_PATH;
    return run_or_throw(request);
  };
  const ChildRun listed = run_library_demo({"--list"});
  EXPECT_EQ(listed.status(), 0) << describe({"--list"}, listed);
  // Byte order: an upper-case letter before every lower-case one.
  EXPECT_EQ(listed.out,
            "Mango_fails_on_purpose: test\napple_compares_text: test\napricot_passes: test\n"
            "banana_is_near: test\nzebra_counts_to_three: test\n\n5 tests, 0 benchmarks\n");
  EXPECT_EQ(listed.err, "");

  // With one worker the result lines come in the order in which the tests run, so the start of the
  // report can be compared as one text.
  const std::vector<std::string> args{"--test-threads", "1"};
  const ChildRun run = run_library_demo(args);
  EXPECT_EQ(run.status(), 101) << describe(args, run);
  EXPECT_TRUE(run.out.starts_with("running 5 tests\ntest Mango_fails_on_purpose ... FAILED\n"
                                  "test apple_compares_text ... ok\ntest apricot_passes ... ok\n"
                                  "test banana_is_near ... ok\ntest zebra_counts_to_three ... ok\n"))
      << describe(args, run);
  // The check must compare the numbers by value. The built-in comparison would first convert -1 to
  // a 32-bit unsigned integer, which is 4294967295, and find the two equal.
  EXPECT_TRUE(contains(run.out, ":\nequality check failed\nactual:   -1\nexpected: 4294967295\n"))
      << describe(args, run);
  EXPECT_TRUE(contains(run.out, "\nresult: FAILED | 4 passed, 1 failed, 0 ignored, 0 measured, "
                                "0 filtered out | "))
      << describe(args, run);
}

}  // namespace
