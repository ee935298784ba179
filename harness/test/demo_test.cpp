// The demo program run as a child process, as a user runs a program built on the harness: exit
// statuses, options, command-line errors, listing, help, capture, expected failures, workers
// that overlap or not, colour, and a report that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "demo_paths.hpp"
#include "thread_name.hpp"

namespace {

using harness_test::ChildRequest;
using harness_test::ChildRun;
using harness_test::StdoutTarget;

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the demo with the harness's settings cleared unless the test sets them, so that the
// environment the tests run in cannot change what they see.
ChildRun run_demo(std::vector<std::string> args, Env env = {},
                  StdoutTarget target = StdoutTarget::file) {
  ChildRequest request;
  request.program = HARNESS_DEMO_PATH;
  request.args = std::move(args);
  request.unset_env = {"TEST_THREADS", "TEST_NOCAPTURE", "NO_COLOR", "DEMO_PARTNER_WAIT_MS"};
  request.set_env = std::move(env);
  request.stdout_target = target;
  return harness_test::run_child(request);
}

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

std::string describe(const std::vector<std::string>& args, const ChildRun& run) {
  return testing::PrintToString(args) + "\n--- stdout ---\n" + run.out + "--- stderr ---\n" +
         run.err;
}

// --- Exit status, selection and counts -----------------------------------------------------------

struct RunCase {
  std::vector<std::string> args;
  int status;
  std::string closing;             // the closing line up to the time taken
  std::vector<std::string> lines;  // each must be in the report
};

TEST(DemoRun, SelectsRunsAndCountsAsTheCommandLineSays) {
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
    const ChildRun run = run_demo(c.args);
    EXPECT_EQ(run.exit_code, c.status) << describe(c.args, run);
    EXPECT_TRUE(contains(run.out, "\n" + c.closing + " | ")) << describe(c.args, run);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(contains(run.out, line)) << "missing: " << line << "\n" << describe(c.args, run);
    }
    EXPECT_EQ(run.err, "") << describe(c.args, run);
  }
}

// --- Command-line errors -------------------------------------------------------------------------

TEST(DemoRun, RejectsABadCommandLineWithOneErrorLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "error: unknown option '--frobnicate'\n"},
      {{"-x"}, "error: unknown option '-x'\n"},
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
      {{"--help", "--bogus"}, "error: unknown option '--bogus'\n"},
      {{"--list", "--bogus"}, "error: unknown option '--bogus'\n"},
      // U+2192 has no place in any ANSI code page: on Windows it survives only when the command
      // line is read as UTF-16.
      {{"--to-\xe2\x86\x92"}, "error: unknown option '--to-\xe2\x86\x92'\n"},
  };
  for (const auto& [args, message] : cases) {
    const ChildRun run = run_demo(args);
    EXPECT_EQ(run.exit_code, 101) << describe(args, run);
    EXPECT_EQ(run.err, message) << describe(args, run);
    EXPECT_EQ(run.out, "") << "nothing runs: " << describe(args, run);
  }
}

TEST(DemoRun, RejectsABadWorkerSettingUnlessTheOptionIsGiven) {
  for (const char* value : {"0", "", "lots", "-1", "1.5"}) {
    const ChildRun run = run_demo({"passes_and_prints"}, {{"TEST_THREADS", value}});
    EXPECT_EQ(run.exit_code, 101) << value;
    EXPECT_EQ(run.err,
              "error: invalid value '" + std::string(value) +
                  "' for the setting TEST_THREADS: expected a whole number greater than 0\n");
    EXPECT_EQ(run.out, "") << value;
  }
  const ChildRun overridden =
      run_demo({"--test-threads", "1", "passes_and_prints"}, {{"TEST_THREADS", "0"}});
  EXPECT_EQ(overridden.exit_code, 0) << overridden.err;
}

// --- Listing and help
// ------------------------------------------------------------------------------

TEST(DemoRun, ListsTheSelectedTestsWithoutRunningThem) {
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
    EXPECT_EQ(run.exit_code, 0) << describe(args, run);
    EXPECT_EQ(run.out, listing) << describe(args, run);
    EXPECT_EQ(run.err, "");
  }
  const ChildRun all = run_demo({"--list"});
  EXPECT_EQ(occurrences(all.out, ": test\n"), 17U) << all.out;
  EXPECT_TRUE(all.out.ends_with("\n17 tests, 0 benchmarks\n")) << all.out;
  EXPECT_FALSE(contains(all.out, "running")) << all.out;
}

TEST(DemoRun, HelpShowsTheProgramItsOptionsAndSettings) {
  for (const char* option : {"-h", "--help"}) {
    const ChildRun run = run_demo({option, "passes_and_prints"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with(std::string("Usage: ") + HARNESS_DEMO_PATH + " [OPTIONS]"))
        << run.out;
    for (const char* part :
         {"--exact", "--skip TEXT", "--ignored", "--include-ignored", "--list", "--test-threads N",
          "--nocapture", "--show-output", "-q, --quiet", "--color WHEN", "-h, --help",
          "Selection:", "TEST_THREADS", "TEST_NOCAPTURE", "NO_COLOR", "default worker count"}) {
      EXPECT_TRUE(contains(run.out, part)) << "missing " << part;
    }
    EXPECT_FALSE(contains(run.out, "running")) << "help runs nothing";
    EXPECT_EQ(run.err, "");
  }
}

// --- Failure messages and capture ----------------------------------------------------------------

// A source path as reports show it: with the build platform's separator.
std::string native(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return out;
}

// Where the demo's failing equality check stands, read from the demo's source. GCC places the
// column of a call at its opening parenthesis.
std::string failing_check_place() {
  std::ifstream source(HARNESS_DEMO_SOURCE);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    const auto at = line.find("harness::check_eq(sum, 3,");
    if (at != std::string::npos) {
      return native("harness/test/demo/demo_main.cpp") + ":" + std::to_string(number) + ":" +
             std::to_string(at + std::string_view("harness::check_eq").size() + 1);
    }
  }
  return "(the check is not in " + std::string(HARNESS_DEMO_SOURCE) + ")";
}

TEST(DemoRun, TheFailureMessageNamesTheTestThePlaceAndTheMessage) {
  const std::string message = "test equality_check_fails failed at " + failing_check_place() +
                              ":\none and one make three\nactual:   2\nexpected: 3\n";
  const ChildRun captured = run_demo({"equality_check_fails"});
  EXPECT_EQ(captured.exit_code, 101);
  EXPECT_TRUE(
      contains(captured.out, "\nfailures:\n\n---- equality_check_fails output ----\n" + message))
      << describe({}, captured);
  EXPECT_EQ(captured.err, "") << "capture is on: the message is in the report only";

  for (const auto& [args, env] : std::vector<std::pair<std::vector<std::string>, Env>>{
           {{"--nocapture", "equality_check_fails"}, {}},
           {{"equality_check_fails"}, {{"TEST_NOCAPTURE", "1"}}}}) {
    const ChildRun uncaptured = run_demo(args, env);
    EXPECT_EQ(uncaptured.exit_code, 101);
    EXPECT_EQ(uncaptured.err, message) << describe(args, uncaptured);
    EXPECT_FALSE(contains(uncaptured.out, "output ----")) << describe(args, uncaptured);
    EXPECT_TRUE(contains(uncaptured.out, "\nfailed tests:\n    equality_check_fails\n"));
  }
}

TEST(DemoRun, OtherWaysOfFailingNameTheTestAndItsMessage) {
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
    const ChildRun run = run_demo({"--exact", name});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(contains(run.out, "test " + name + " ... FAILED\n")) << run.out;
    EXPECT_TRUE(contains(run.out, part)) << "missing " << part << "\n" << run.out;
  }
}

TEST(DemoRun, ShowsCapturedOutputOnlyWhereAsked) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    bool in_report_section;
    bool on_console;
  };
  const Case cases[] = {
      {{"passes_and_prints"}, {}, false, false},
      {{"passes_and_prints"}, {{"TEST_NOCAPTURE", "0"}}, false, false},
      {{"--show-output", "passes_and_prints"}, {}, true, false},
      {{"--nocapture", "passes_and_prints"}, {}, false, true},
      {{"passes_and_prints"}, {{"TEST_NOCAPTURE", "yes"}}, false, true},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_demo(c.args, c.env);
    EXPECT_EQ(run.exit_code, 0) << describe(c.args, run);
    EXPECT_EQ(contains(run.out,
                       "\noutput of passed tests:\n\n---- passes_and_prints output ----\n"
                       "hello from passes_and_prints\n"
                       "a note on standard error from passes_and_prints\n"),
              c.in_report_section)
        << describe(c.args, run);
    EXPECT_EQ(contains(run.out, "hello from passes_and_prints\n"),
              c.in_report_section || c.on_console)
        << describe(c.args, run);
    EXPECT_EQ(run.err, c.on_console ? "a note on standard error from passes_and_prints\n" : "")
        << describe(c.args, run);
  }
}

// --- Expected failures ---------------------------------------------------------------------------

TEST(DemoRun, ExpectedFailuresPassOnlyWhenTheyFailAsExpected) {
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
    const bool passes = contains(parts.front(), "... ok");
    EXPECT_EQ(run.exit_code, passes ? 0 : 101) << run.out;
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
    std::vector<std::string> args{"--show-output", "waits_for_partner"};
    args.insert(args.end(), extra.begin(), extra.end());
    Env full_env = env;
    full_env.emplace_back("DEMO_PARTNER_WAIT_MS", "60000");
    const ChildRun run = run_demo(args, full_env);
    EXPECT_EQ(run.exit_code, 0) << describe(args, run);
    EXPECT_EQ(occurrences(run.out, "partner was running: yes\n"), 2U) << describe(args, run);
  }
}

TEST(DemoRun, OneWorkerRunsThePartnersOneAfterTheOther) {
  const std::pair<std::vector<std::string>, Env> cases[] = {
      {{"--test-threads", "1"}, {}},
      {{}, {{"TEST_THREADS", "1"}}},
  };
  for (const auto& [extra, env] : cases) {
    std::vector<std::string> args{"--show-output", "waits_for_partner"};
    args.insert(args.end(), extra.begin(), extra.end());
    Env full_env = env;
    full_env.emplace_back("DEMO_PARTNER_WAIT_MS", "50");
    const ChildRun run = run_demo(args, full_env);
    EXPECT_EQ(run.exit_code, 0) << describe(args, run);
    EXPECT_EQ(occurrences(run.out, "partner was running: no\n"), 2U) << describe(args, run);
    const auto a = run.out.find("test waits_for_partner_a ... ok\n");
    const auto b = run.out.find("test waits_for_partner_b ... ok\n");
    ASSERT_NE(b, std::string::npos) << run.out;
    EXPECT_LT(a, b) << "registry order";
  }
}

TEST(DemoRun, EachTestRunsOnAThreadNamedAfterIt) {
  const ChildRun run = run_demo({"--show-output", "--test-threads", "1", "reports_its_thread"});
  EXPECT_EQ(run.exit_code, 0);
  const std::string expected_name = harness::internal::shorten_thread_name(
      "reports_its_thread", harness::internal::thread_name_limit());
  EXPECT_TRUE(contains(run.out, "thread name: " + expected_name + "\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "own thread: yes\n")) << run.out;
}

// --- Report form
// ------------------------------------------------------------------------------------

TEST(DemoRun, QuietPrintsOneCharacterPerTest) {
  for (const char* option : {"-q", "--quiet"}) {
    const ChildRun run = run_demo({option, "--test-threads", "1", "expected_failure", "ignored"});
    EXPECT_EQ(run.exit_code, 101);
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
    EXPECT_EQ(contains(run.out, "\x1b"), c.color) << describe(c.args, run);
  }
}

// --- A report that cannot be written
// ----------------------------------------------------------------

TEST(DemoRun, AReportToAFullDeviceIsAnErrorAndStatus101) {
  if (!harness_test::full_device_available()) GTEST_SKIP() << "this platform has no full device";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"passes_and_prints"}, "error: io error when writing the report: No space left on device\n"},
      {{}, "error: io error when writing the report: No space left on device\n"},
      {{"--list"}, "error: io error when listing tests: No space left on device\n"},
      {{"--help"}, "error: io error when writing the usage text: No space left on device\n"},
  };
  for (const auto& [args, message] : cases) {
    const ChildRun run = run_demo(args, {}, StdoutTarget::full_device);
    EXPECT_EQ(run.exit_code, 101) << describe(args, run);
    EXPECT_EQ(run.err, message) << describe(args, run);
  }
}

TEST(DemoRun, AReportToAClosedStandardOutputIsAnErrorAndStatus101) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"passes_and_prints"}, "error: io error when writing the report: "},
      {{"--list"}, "error: io error when listing tests: "},
  };
  for (const auto& [args, prefix] : cases) {
    const ChildRun run = run_demo(args, {}, StdoutTarget::closed);
    EXPECT_EQ(run.exit_code, 101) << describe(args, run);
    EXPECT_TRUE(run.err.starts_with(prefix)) << describe(args, run);
    EXPECT_EQ(occurrences(run.err, "\n"), 1U) << describe(args, run);
  }
}

// A reader that has gone away (a closed pipe, as after `| head`) is a failed write like any other,
// not a signal that ends the program before it can say so.
TEST(DemoRun, AReportToAPipeWithoutAReaderIsAnErrorAndStatus101) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"passes_and_prints"}, "error: io error when writing the report: "},
      {{"--list"}, "error: io error when listing tests: "},
  };
  for (const auto& [args, prefix] : cases) {
    const ChildRun run = run_demo(args, {}, StdoutTarget::pipe_without_reader);
    EXPECT_EQ(run.exit_code, 101) << describe(args, run);
    EXPECT_TRUE(run.err.starts_with(prefix)) << describe(args, run);
    EXPECT_EQ(occurrences(run.err, "\n"), 1U) << describe(args, run);
  }
}

}  // namespace
