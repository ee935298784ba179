// In-process runs of the harness on a recording console: the whole report, capture, colour, the
// command line and settings, failed writes and the durations against the time limits.
#include "session_fixture.hpp"

namespace {

using namespace harness::test::session;

// --- The report ----------------------------------------------------------------------------------

TEST_F(RunMain, WritesTheWholeReportInItsLayout) {
  // One worker makes the tests finish in registry order, which the exact comparison of the whole
  // text below depends on.
  const RunResult result = run_with({"--test-threads", "1"}, mixed);
  // The failed check is reported at its own file, line and column, whereas an error or an
  // exception has no such place and is reported with the place of the test instead.
  const std::string check_at = harness::test::report_path(check_place.file_name()) + ":" +
                               std::to_string(check_place.line()) + ":" +
                               std::to_string(check_place.column());
  // The duration differs from run to run, so without_time puts the fixed "Ts" in its place and the
  // rest can be compared as one string. The details and the closing list of names hold only the
  // failed tests; the ignored one is just counted.
  EXPECT_EQ(without_time(result.out),
            "running 5 tests\n"
            "test alpha_returns_error ... FAILED\n"
            "test beta_throws ... FAILED\n"
            "test gamma_ignored ... ignored, needs a network\n"
            "test passes_first ... ok\n"
            "test zeta_fails ... FAILED\n"
            "\n"
            "failures:\n"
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
                "---- zeta_fails output ----\n"
                "test zeta_fails failed at " +
                check_at +
                ":\n"
                "one and one make three\n"
                "actual:   2\n"
                "expected: 3\n"
                "\n"
                "failed tests:\n"
                "    alpha_returns_error\n"
                "    beta_throws\n"
                "    zeta_fails\n"
                "\n"
                "result: FAILED | 1 passed, 3 failed, 1 ignored, 0 measured, 0 filtered out | Ts\n");
  EXPECT_EQ(result.err, "") << "capture is on: nothing may reach the console's standard error";
  EXPECT_EQ(result.status, 101);
  // Four of the five rows run, because gamma_ignored is reported without its body being called.
  EXPECT_EQ(bodies_run, 4) << "a failed test must not stop the others";
}

// The status is 101 as soon as one test fails and 0 otherwise, also when the filters leave no test
// or only an ignored one.
TEST_F(RunMain, ExitStatusFollowsTheFailures) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* closing;
  };
  // Skipping "s" removes each name with that letter, which is all but gamma_ignored; with
  // --include-ignored that one runs and passes, hence 1 passed and 4 filtered out. "--exact zeta"
  // matches nothing, as no test has that whole name.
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
    // The expected text stops before the duration, so a search is enough and no replacement of the
    // time is needed.
    EXPECT_NE(result.out.find(c.closing), std::string::npos)
        << testing::PrintToString(c.args) << "\n"
        << result.out;
  }
}

TEST_F(RunMain, QuietPrintsOneCharacterPerTest) {
  const RunResult result = run_with({"--test-threads", "1", "-q"}, mixed);
  // The marks follow the registry with one worker: alpha and beta fail (FF), gamma is ignored (i),
  // passes_first passes (.) and zeta fails (F). The failures section comes after them as in the
  // full report.
  EXPECT_TRUE(result.out.starts_with("running 5 tests\nFFi.F\n\nfailures:\n")) << result.out;
  EXPECT_EQ(result.out.find("test passes_first ... ok"), std::string::npos);
  EXPECT_NE(result.out.find("\nfailed tests:\n    alpha_returns_error\n"), std::string::npos);
  EXPECT_NE(result.out.find("result: FAILED | 1 passed, 3 failed"), std::string::npos);
}

// The rows all give the same mark, so the number of workers does not matter here and only the
// place of the line break is tested.
TEST_F(RunMain, QuietBreaksTheLineOfMarks) {
  static std::vector<std::string> names;
  static std::vector<TestEntry> rows;
  static std::vector<const TestEntry*> registry;
  // The rows are built once, so that a repeated run of this test in the same process does not
  // append a second set. Being static, they also stay alive as long as the pointers to them.
  if (names.empty()) {
    // The list of names is complete before a row refers to one, and the rows before the registry
    // points to them: a vector that grows moves its elements and would leave the earlier
    // references dangling. Counting from 100 to 180 keeps the numbers at three digits.
    for (int i = 0; i < 81; ++i) names.push_back("many_" + std::to_string(100 + i));
    for (const std::string& name : names)
      rows.push_back(TestEntry{.name = name, .body = counts_and_passes});
    for (const TestEntry& entry : rows) registry.push_back(&entry);
  }
  const RunResult result = run_with({"--quiet"}, registry);
  // 81 is the smallest number that goes over the limit: 80 marks fill the first line and the last
  // one stands alone on the second.
  EXPECT_TRUE(result.out.starts_with("running 81 tests\n" + std::string(80, '.') + "\n.\n"))
      << result.out;
  EXPECT_EQ(result.status, 0);
}

// --- Capture
// ---------------------------------------------------------------------------------------

TEST_F(RunMain, CapturesOutputUnlessToldNotTo) {
  // The two expectations are separate because capture decides where output goes, while
  // passed_output_shown is read only for a captured run and tells whether the output of passed
  // tests is printed at the end.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> nocapture_setting;
    bool captured;
    bool passed_output_shown;
  };
  // The setting "0" leaves capture on, just as if it were unset. With --nocapture the output has
  // already gone out, so --show-output has nothing left to show and adds no section.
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
    // One passing and one failing test are picked for each case, since the two are treated
    // differently under capture. One worker keeps their output from mixing.
    args.insert(args.end(), {"--test-threads", "1", "passes_first", "zeta_fails"});
    const RunResult result = run_with(args, mixed, setup);
    const auto hello = result.out.find("passes_first says hi\n");
    const auto line = result.out.find("test passes_first ... ok\n");
    // With capture off, the message of a failed check goes to standard error at once. With capture
    // on, it is held back and appears under the test's heading in the report.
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
        // The output of a passed test is dropped when nobody asked for it, even though the same
        // run shows the output of the failed one.
        EXPECT_EQ(hello, std::string::npos) << c.what;
      }
    } else {
      EXPECT_TRUE(failure_on_stderr) << c.what << ": " << result.err;
      ASSERT_NE(hello, std::string::npos) << c.what;
      EXPECT_LT(hello, line) << c.what << ": uncaptured output comes as the test runs";
      // No heading with captured output may appear, as the text would otherwise be shown twice;
      // the list of failed names still closes the report.
      EXPECT_EQ(result.out.find("output ----"), std::string::npos) << c.what;
      EXPECT_NE(result.out.find("\nfailed tests:\n    zeta_fails\n"), std::string::npos) << c.what;
    }
    // zeta_fails is in each run, so the status is the same however the output is treated.
    EXPECT_EQ(result.status, 101) << c.what;
  }
}

// --- Colour
// ------------------------------------------------------------------------------------------

TEST_F(RunMain, ColoursOnlyWhereAskedAndPossible) {
  // The inputs that decide about colour: the option, whether standard output is a terminal,
  // NO_COLOR, and whether the console can show escapes at all, which the sink answers.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool terminal;
    std::optional<std::string> no_color;
    bool color_works;
    bool expect_color;
  };
  // Without the option, colour needs a terminal that takes escapes and no NO_COLOR. "always"
  // overrules all three: it colours with NO_COLOR set and no terminal, and also where the terminal
  // does not take escapes.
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
    // A sink of its own for each case, declared before the setup that points to it, so that no
    // output or colour setting carries over.
    RecordingSink sink;
    sink.set_color_works(c.color_works);
    RunSetup setup;
    setup.sink = &sink;
    setup.environment.stdout_is_terminal = c.terminal;
    setup.environment.no_color = c.no_color;
    std::vector<std::string> args = c.args;
    args.emplace_back("passes_first");
    const RunResult result = run_with(args, mixed, setup);
    // The result of the search is compared with the expectation, so one line checks both the
    // coloured form where it is wanted and its absence elsewhere. Only the word "ok" is coloured,
    // and the reset comes before the line's end.
    EXPECT_EQ(result.out.find("test passes_first ... \x1b[32mok\x1b[0m\n") != std::string::npos,
              c.expect_color)
        << c.what;
    // Looks for an escape anywhere in the output, so that colour in another part of the report,
    // such as the closing line, would be noticed too.
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.expect_color) << c.what;
  }
}

// --- Command line and settings -------------------------------------------------------------------

TEST_F(RunMain, ACommandLineFaultRunsNothing) {
  // The faults cover an unknown option, a value out of range, a missing value, a value given to an
  // option that takes none, two options that exclude each other, a repeated option and an unknown
  // colour. In the last row the fault stands between a good filter and --list, and neither is
  // acted on.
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
    // The count of bodies must start at 0 for each command line, or one that ran a test would
    // spoil the result of the next.
    reset_state();
    const RunResult result = run_with(args, mixed);
    EXPECT_EQ(result.status, 101) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "") << testing::PrintToString(args);
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    // Exactly one line break: the error is a single line, without the usage text after it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(bodies_run, 0) << testing::PrintToString(args);
  }
}

TEST_F(RunMain, ABadWorkerSettingRunsNothingUnlessTheOptionOverridesIt) {
  // The same setup serves both runs, so the bad setting is still there when the option is given.
  RunSetup setup;
  setup.environment.test_threads = "zero";
  const RunResult bad = run_with({"passes_first"}, mixed, setup);
  EXPECT_EQ(bad.status, 101);
  EXPECT_EQ(bad.err,
            "error: invalid value 'zero' for the setting TEST_THREADS: expected a whole number "
            "greater than 0\n");
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bodies_run, 0);

  // The setting is not even reported as wrong when the option supplies the number of workers.
  const RunResult overridden = run_with({"--test-threads", "1", "passes_first"}, mixed, setup);
  EXPECT_EQ(overridden.status, 0) << overridden.err;
  // The count is not reset between the two runs: the refused one added nothing and the second
  // added one.
  EXPECT_EQ(bodies_run, 1);
}

TEST_F(RunMain, ListsWithoutRunning) {
  const RunResult all = run_with({"--list"}, mixed);
  // An ignored test is listed like the others, because the list shows what is selected and not
  // what would run.
  EXPECT_EQ(all.out,
            "alpha_returns_error: test\nbeta_throws: test\ngamma_ignored: test\npasses_first: test\n"
            "zeta_fails: test\n\n5 tests, 0 benchmarks\n");
  EXPECT_EQ(all.status, 0);
  const RunResult ignored = run_with({"--list", "--ignored"}, mixed);
  // The closing line uses the singular for one test, and --ignored narrows the list as it would
  // narrow a run.
  EXPECT_EQ(ignored.out, "gamma_ignored: test\n\n1 test, 0 benchmarks\n");
  // beta_throws has no "x", so the skip leaves it in; the case shows that filters, --exact and
  // --skip apply to a listing together.
  const RunResult filtered = run_with({"--list", "--exact", "beta_throws", "--skip=x"}, mixed);
  EXPECT_EQ(filtered.out, "beta_throws: test\n\n1 test, 0 benchmarks\n");
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, HelpRunsNothing) {
  // --help wins over --list whatever their order on the command line suggests: the usage text is
  // printed and no test is named.
  const RunResult result = run_with({"--list", "--help"}, mixed);
  EXPECT_TRUE(result.out.starts_with("Usage: /bin/prog [OPTIONS] [FILTER...]\n")) << result.out;
  // The default number of workers in the text is that of the fixture's environment, not of the
  // machine that runs this test, so the sentence can be compared.
  EXPECT_NE(result.out.find("on this machine it is 2."), std::string::npos);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(RunMain, HelpEndsWithTheProgramsEpilogueAndNothingElseShowsIt) {
  RunSetup setup;
  setup.program.help_epilogue = "The widget tester.\nIt leaves its files in /var/widgets.\n";
  const RunResult help = run_with({"--help"}, mixed, setup);
  EXPECT_EQ(help.status, 0);
  // The expected text is built from usage_text itself, so this test fixes only how the epilogue is
  // joined on, with one line break before it and nothing after, and not the wording of the usage.
  EXPECT_EQ(help.out, harness::internal::usage_text("/bin/prog", 2) + "\n" +
                          setup.program.help_epilogue);
  const RunResult listed = run_with({"--list"}, mixed, setup);
  const RunResult ran = run_with({"passes_first"}, mixed, setup);
  // The word "widget" occurs only in the epilogue, so its absence shows that neither a listing nor
  // a run prints it.
  for (const RunResult* result : {&listed, &ran}) {
    EXPECT_EQ(result->out.find("widget"), std::string::npos) << result->out;
    EXPECT_EQ(result->err, "");
  }
}

// --- Failed writes ------------------------------------------------------------------------------

TEST_F(RunMain, AnUnwritableReportEndsWithAnErrorLine) {
  // Which part of the output fails decides both the wording of the error and how many bodies have
  // run by then, so each case states the two together.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> fail_containing;  // nothing: every write fails
    std::string err;
    int bodies;
  };
  const std::string no_space = "No space left on device\n";
  // With everything failing, the heading is lost before the first body starts, which gives 0. With
  // one worker, the write for pass_b fails when two bodies have run and the third is not started.
  // When only the closing line fails, all 3 have run.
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
      // Only standard output fails here. Standard error must go on working, as the error line
      // itself is written there.
      sink.fail_all_out();
    }
    RunSetup setup;
    setup.sink = &sink;
    const RunResult result = run_with(c.args, three_passing, setup);
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(bodies_run, c.bodies) << c.what << ": no test starts after a failed write";
    // The report must not look complete: a reader who finds no closing line knows that the run was
    // cut short.
    EXPECT_EQ(result.out.find("\nresult: "), std::string::npos) << c.what;
  }
}

// The text goes through the harness's own print function, so with capture off it reaches the
// recording sink, where it can be made to fail. The body itself succeeds.
Outcome prints_body_output() {
  harness::print_out("BODY-OUTPUT\n");
  return {};
}

TEST_F(RunMain, UncapturedOutputThatCannotBeWrittenFailsTheRun) {
  // Static storage gives the row an address that is a constant, which the constexpr array of
  // pointers needs.
  static constexpr TestEntry printing = row("printing", prints_body_output);
  static constexpr const TestEntry* registry[] = {&printing};
  RecordingSink sink;
  // Only the write with the body's text fails, so the report around it can still be read and
  // compared.
  sink.fail_writes_containing("BODY-OUTPUT");
  RunSetup setup;
  setup.sink = &sink;
  const RunResult result = run_with({"--nocapture"}, registry, setup);
  // The counts stay as they were, with one passed and none failed. The lost output turns only the
  // verdict, which must match the status of 101 below.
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
  // Counted like the other bodies, so that a test using it can also tell whether it ran.
  ++bodies_run;
  std::this_thread::sleep_for(3ms);
  return {};
}

TEST_F(RunMain, ShowsDurationsAndFailsSlowTestsOnlyWhenAsked) {
  static constexpr TestEntry sleeper = row("sleeper", sleeps_briefly);
  // The ignored row stands beside the sleeper to show that a test that did not run gets neither a
  // duration nor a mark as slow.
  static constexpr const TestEntry* registry[] = {&gamma_ignored, &sleeper};
  // The limits are given in milliseconds: 3600000 is one hour, far more than the sleeper needs.
  const std::string hour = "3600000";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string limits;
    std::string line;  // a pattern (text_pattern.hpp) for the sleeper's result line
    int status;
  };
  // A limit reads kind=first:second. Past the first the test is "slow", past the second "very
  // slow", and only the second can fail it, and only under --fail-slow. With "unit=0:" and an
  // hour, the 3 ms sleeper is slow but passes; with "unit=0:0" and --fail-slow it fails and the
  // status becomes 101. The first case shows that limits alone change nothing.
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
    // The time itself cannot be foreseen, so a pattern checks its form: whole seconds, a point and
    // three digits.
    EXPECT_TRUE(testkit::search(result.out, c.line)) << c.what << "\n" << result.out;
    EXPECT_NE(result.out.find("test gamma_ignored ... ignored, needs a network\n"),
              std::string::npos)
        << c.what << ": an ignored test has no time\n"
        << result.out;
    EXPECT_EQ(result.err, "") << c.what;
  }

  // One more run looks at the details of the failure. There the time has six digits and the limit
  // is named with the kind of test it belongs to.
  RunSetup too_slow;
  too_slow.environment.test_time_limits = "unit=0:0";
  const RunResult failed = run_with({"--fail-slow"}, registry, too_slow);
  EXPECT_TRUE(testkit::search(failed.out,
                                "---- sleeper output ----\ntest sleeper took [0-9]+\\.[0-9]{6}s, "
                                "longer than the critical limit of 0\\.000000s for unit tests\n"))
      << failed.out;
  // The sleeper's body returned without an error and is counted as failed all the same; the limit
  // alone decided that.
  EXPECT_NE(failed.out.find("result: FAILED | 0 passed, 1 failed, 1 ignored"), std::string::npos)
      << failed.out;
}

TEST_F(RunMain, AMalformedTimeLimitSettingRunsNothing) {
  RunSetup setup;
  // The limit has a word where numbers belong. It is read before the tests start, so the fault is
  // reported like one on the command line, with no report begun.
  setup.environment.test_time_limits = "unit=fast";
  const RunResult result = run_with({"--durations"}, three_passing, setup);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with(
      "error: invalid value 'unit=fast' for the setting TEST_TIME_LIMITS: expected "))
      << result.err;
  // The explanation of what was expected stays on the same line as the error.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(bodies_run, 0);
}

}  // namespace
