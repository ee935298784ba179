// In-process runs of the harness that write files: the JUnit report, its refusals and its errors,
// and the files of the build systems' test protocol.
#include "session_fixture.hpp"

namespace {

using namespace harness::test::session;

// --- JUnit report -------------------------------------------------------------------------------

TEST_F(RunMain, WritesTheJunitReportWhenTheRunEnds) {
  // The directory is declared before all that uses it and so is removed last, also when an
  // assertion ends the test early.
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  {
    // The stream is a temporary that closes at the end of the statement, so the old text is on
    // disk before the run starts. The new report must replace it whole, which the comparison of
    // the first bytes below checks.
    std::ofstream(report) << "an older report";
  }
  // Skipping alpha leaves four tests: beta and zeta fail, gamma is ignored and passes_first
  // passes.
  const RunResult result =
      run_with({"--junit", report, "--test-threads", "1", "--skip", "alpha"}, mixed);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.err, "");
  const std::string xml = read_file(report);
  // The suite is named after the program without its directory. An exception counts as a failure,
  // so failures is 2 and errors stays 0; the ignored test is still among the 4.
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"prog\" "
                              "tests=\"4\" failures=\"2\" errors=\"0\" time=\""))
      << xml;
  const auto passes = xml.find("<testcase name=\"passes_first\" classname=\"prog\" time=\"");
  const auto zeta = xml.find("<testcase name=\"zeta_fails\"");
  const auto gamma = xml.find("<testcase name=\"gamma_ignored\"");
  const auto beta = xml.find("<testcase name=\"beta_throws\"");
  // Compares positions in the text, which shows the order of the elements without fixing what
  // stands between them.
  EXPECT_TRUE(beta < gamma && gamma < passes && passes < zeta) << "registry order\n" << xml;
  EXPECT_EQ(xml.find("alpha_returns_error"), std::string::npos) << "filtered out\n" << xml;
  EXPECT_NE(xml.find("<skipped message=\"needs a network\"/>"), std::string::npos) << xml;
  // The message attribute holds only what the check said, while the element's text is the full
  // failure with its place and the two values.
  EXPECT_NE(xml.find("<failure message=\"one and one make three\" type=\"failure\">test zeta_fails "
                     "failed at "),
            std::string::npos)
      << "titled by what the check said\n"
      << xml;
  EXPECT_NE(xml.find("one and one make three\nactual:   2\nexpected: 3\n</failure>"),
            std::string::npos)
      << xml;
  // A file used on the way to the final report, if there is one, must be gone by the end of the
  // run.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"}) << "nothing left beside it";

  // The other way of writing the option, over the report of the first run. The counts are those of
  // the second run alone.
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
  // The value holds the characters that the two formats treat differently: JSON escapes the
  // backslash and the quote and leaves the angle brackets and the ampersand, XML does the reverse
  // with the backslash and escapes the others.
  setup.program.properties = {{"tool_under_test", "C:\\tools\\\"mg\" <1>&.exe"},
                              {"second", "\xC3\xA9t\xC3\xA9"}};
  // One run gives both outputs, the JSON events on standard output and the JUnit report in its
  // file, so both come from the same properties.
  const RunResult result =
      run_with({"--json", "--junit", report, "--test-threads", "1", "passes_first"}, mixed,
               std::move(setup));
  EXPECT_EQ(result.status, 0) << result.err;
  // The start of the run is the first event, and each event is a line of its own.
  const std::string first_line = result.out.substr(0, result.out.find('\n'));
  // The last part is an ordinary literal because a raw one would keep \xC3 as four characters
  // instead of one byte. The letters outside ASCII are passed on as UTF-8, not escaped.
  EXPECT_EQ(first_line, R"({"type":"run","event":"started","tests":1,"filtered_out":4,"workers":1,)"
                        R"("properties":{"tool_under_test":"C:\\tools\\\"mg\" <1>&.exe",)"
                        "\"second\":\"\xC3\xA9t\xC3\xA9\"}}")
      << "the properties come last, in the program's order";
  // Reading the line back shows that it is well-formed JSON, which a comparison of text alone
  // would not prove.
  EXPECT_EQ(testkit::Value::parse(first_line)["properties"]["second"], "\xC3\xA9t\xC3\xA9")
      << "one JSON object";
  const std::string xml = read_file(report);
  // The search begins with the end of the opening tag and runs to the first testcase, so it also
  // fixes the place of the properties between the two.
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
  // The command line is wrong here, and the warnings still come out, ahead of the error about it.
  const RunResult refused = run_with({"--no-such-option"}, mixed, setup);
  EXPECT_EQ(refused.status, 101);
  EXPECT_TRUE(refused.err.starts_with("warning: one\nwarning: two\nerror: ")) << refused.err;
  const RunResult passing = run_with({"passes_first"}, mixed, std::move(setup));
  EXPECT_EQ(passing.status, 0);
  // In a good run the warnings are all that standard error holds, each on a line of its own, and
  // the report on standard output starts as usual.
  EXPECT_EQ(passing.err, "warning: one\nwarning: two\n");
  EXPECT_TRUE(passing.out.starts_with("running 1 test\n")) << passing.out;
}

// A program's refusal ends the run before any test is listed or runs, with no report and no
// protocol file; the command line's own errors and --help come first.
TEST_F(RunMain, TheProgramsRefusalEndsTheRunBeforeAnyTestOrFile) {
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "report.xml").string();
  RunSetup setup;
  setup.program.warnings = {"warning: first"};
  setup.program.refusal = "error: not this tool";
  // Both protocol files are asked for so that their absence afterwards means something: a run that
  // got further would have made them.
  setup.environment.test_premature_exit_file = (dir.path() / "premature").string();
  setup.environment.test_shard_status_file = (dir.path() / "status").string();
  // Plain runs, a listing, JSON with a JUnit report and an exact filter: the refusal stops each of
  // them with the same two lines and no output, not even the start event of the JSON form.
  const std::vector<std::string> refused_lines[] = {
      {}, {"passes_first"}, {"--list"}, {"--json", "--junit", report}, {"--exact", "zeta_fails"}};
  for (const auto& arguments : refused_lines) {
    reset_state();
    const RunResult result = run_with(arguments, mixed, setup);
    EXPECT_EQ(result.status, 101) << arguments.size();
    EXPECT_EQ(result.err, "warning: first\nerror: not this tool\n") << arguments.size();
    EXPECT_EQ(result.out, "") << "no test ran or was listed";
    EXPECT_EQ(bodies_run, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{}) << "no report or protocol file";
  }
  // Help is given although the program refuses to run, so that a user can still read how to call
  // it.
  const RunResult help = run_with({"--help"}, mixed, setup);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: ")) << help.out;
  const RunResult wrong = run_with({"--no-such-option"}, mixed, setup);
  EXPECT_EQ(wrong.status, 101);
  EXPECT_TRUE(wrong.err.starts_with("warning: first\nerror: ")) << wrong.err;
  // The fault on the command line ends the run before the refusal is looked at, so only one error
  // is reported.
  EXPECT_FALSE(wrong.err.contains("not this tool")) << wrong.err;
}

TEST_F(RunMain, AJunitReportThatCannotBeWrittenIsAnErrorAfterTheConsoleReport) {
  const ScratchDirectory dir;
  // The path is still free when the run starts, so the early check of the report's place accepts
  // it. The test in this registry then makes a directory there, and the write at the end fails.
  planted_directory = dir.path() / "report.xml";
  const RunResult result = run_with({"--junit", planted_directory.string()}, planting);
  EXPECT_EQ(result.status, 101);
  // The verdict already says FAILED although the only test passed, so the report has to be tried
  // before the closing line is written.
  EXPECT_NE(result.out.find("\nresult: FAILED | 1 passed, 0 failed"), std::string::npos)
      << result.out;
  const std::string prefix = "error: cannot write the JUnit report " +
                             base::quote_text(planted_directory.string(), '\'') + ": ";
  EXPECT_TRUE(result.err.starts_with(prefix)) << result.err;
  // One character more than the prefix would be only the line break, so the length must go beyond
  // that for a reason to be there.
  EXPECT_GT(result.err.size(), prefix.size() + 1) << "the system's error follows";
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"}) << "no partial file is left";
  // Lists the planted directory itself: it must hold just the entry that the test put in it.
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
  const std::string report = (dir.path() / "reports" / "r.xml").string();
  const std::string marker = (dir.path() / "marker").string();
  // Each path lies in the scratch directory, but only the report is in a subdirectory, so the
  // fault for one file can be told from the others by the start of the path.
  const std::string status = (dir.path() / "status").string();
  // 5: EIO on POSIX, ERROR_ACCESS_DENIED on Windows.
  const std::string why = base::system_error("", 5).description;
  struct Case {
    std::string failing;  // the closes of paths that start so fail
    std::optional<std::string> premature_exit_file, shard_status_file;
    std::string error;
    // Tells whether the tests run before the error shows. That is so only for the report, which is
    // written last; the protocol files are made before the first test.
    bool runs = false;
  };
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
    // The hook is asked at each close with the file's path and returns the error to pretend, or 0
    // for none. Matching the start of the path also catches the report if it is first written
    // under another name in its directory.
    base::set_close_fault([&](const std::string& path) -> std::int64_t {
      return path.starts_with(c.failing) ? 5 : 0;
    });
    const RunResult result = run_with({"--junit", report}, three_passing, setup);
    // The hook refers to the case of this turn of the loop and applies to the whole process, so it
    // is taken out right after the run, before a later close could call it.
    base::set_close_fault({});
    EXPECT_EQ(result.status, 101) << c.failing;
    EXPECT_EQ(result.err, c.error) << c.failing;
    EXPECT_EQ(bodies_run, c.runs ? 3 : 0) << c.failing;
    // A marker left here would tell the build system that a run had died, when in truth none had
    // begun.
    EXPECT_FALSE(std::filesystem::exists(marker)) << c.failing << ": no marker is left";
    if (!c.runs) {
      // The report's directory was made before the marker and the touch failed: it goes again.
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "reports")) << c.failing;
    }
    // Puts the directory back as it was for the next case. The touched status file may remain
    // after a failed close, and removing a path that does not exist is no error.
    std::filesystem::remove(status);
    std::filesystem::remove_all(dir.path() / "reports");
  }
}

// Before anything runs, and before the build system's files are made: a place that cannot take
// the report, by option or by setting. Two outputs that name one file are still refused first.
TEST_F(RunMain, RefusesAJunitPlaceThatCannotBeWrittenBeforeAnythingRuns) {
  const ScratchDirectory dir;
  const std::filesystem::path directory = dir.path() / "a-directory";
  std::filesystem::create_directory(directory);
  const std::filesystem::path file = dir.path() / "a-file";
  // A regular file in the place of a directory: nothing can be created below it, on any platform
  // and whatever the user's rights.
  std::ofstream(file) << "not a directory";
  const std::string below_file = (file / "sub" / "report.xml").string();
  const std::string premature = (dir.path() / "premature").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> xml_output_file;
    std::optional<std::string> premature_exit_file;
    // An entry that ends in a line break is the whole error; one without it is only the start,
    // because the system's own words follow.
    std::string starts;
  };
  // The second case names the file that blocks the way rather than the missing "sub" below it. In
  // the third, the place is a directory and also clashes with the premature-exit file, and the
  // clash is what gets reported.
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
    if (c.starts.ends_with('\n')) {
      EXPECT_EQ(result.err, c.starts) << c.what;
    } else {
      EXPECT_TRUE(result.err.starts_with(c.starts)) << c.what << "\n" << result.err;
      // Something besides the line break must follow the prefix, since an error without its cause
      // would not help the user.
      EXPECT_GT(result.err.size(), c.starts.size() + 1) << c.what << ": the reason follows";
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << "\n"
                                                                           << result.err;
    }
    EXPECT_EQ(bodies_run, 0) << c.what;
    // The extra parentheses keep the comma in the braces from being taken for one between the
    // macro's arguments. The listing is what was set up before the loop, so no case may leave
    // anything behind.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-directory", "a-file"}))
        << c.what << ": no premature-exit file, no directory below the file";
  }
}

TEST_F(RunMain, MakesTheDirectoriesThatTheJunitReportLacksAndSaysNothingOfThem) {
  const ScratchDirectory dir;
  // Two levels are missing, so making just the last directory would not be enough.
  const std::filesystem::path report = dir.path() / "made" / "for" / "report.xml";
  const RunResult result = run_with({"--junit", report.string()}, three_passing);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // "made" occurs in the path of the report, so finding it in the output would mean that the new
  // directories had been announced.
  EXPECT_EQ(result.out.find("made"), std::string::npos) << result.out;
  EXPECT_NE(read_file(report).find("tests=\"3\" failures=\"0\""), std::string::npos);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"made"});
}

TEST_F(RunMain, ErrorLinesShowAPathsControlCharactersAsEscapes) {
  const ScratchDirectory dir;
  std::ofstream(dir.path() / "a-file") << "not a directory";
  // The name holds a terminal's clear-screen sequence and a line break, which printed raw could
  // wipe the screen or pass for a line of the harness. Its directory does not exist, and for a
  // protocol file it is not made, so the creation fails.
  const std::string hostile = (dir.path() / "no-such-dir" / "a\x1b[2J\nfake line").string();
  const std::string shown = base::quote_text(hostile, '\'');
  // Makes sure that the expected text really has the escapes written out. Otherwise the
  // comparisons below could agree on a raw path.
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
  // The three ways by which a path can reach an error line: the option and the two settings. Each
  // is named in the message, so the user can tell where the path came from.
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
    // Searches the entire output and not only the quoted path, as the system's reason comes after
    // it.
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << c.what << "\n" << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << "\n"
                                                                         << result.err;
  }
}

// --- Files of the build systems' test protocol ---------------------------------------------------

std::filesystem::path premature_exit_file;

// A test body takes no arguments, so the path reaches it through the variable above, which must be
// set before the run starts.
Outcome sees_the_premature_exit_file() {
  harness::check(std::filesystem::exists(premature_exit_file), "the file exists during the run");
  return {};
}

TEST_F(RunMain, ThePrematureExitFileExistsOnlyWhileTheRunIsUnderWay) {
  static constexpr TestEntry looks = row("looks_for_the_file", sees_the_premature_exit_file);
  // The second row fails on purpose, to show that the marker is removed after a run with failures
  // too.
  static constexpr const TestEntry* registry[] = {&looks, &zeta_fails};
  const ScratchDirectory dir;
  premature_exit_file = dir.path() / "premature";
  RunSetup setup;
  setup.environment.test_premature_exit_file = premature_exit_file.string();
  setup.environment.test_shard_status_file = (dir.path() / "status").string();
  const RunResult result = run_with({}, registry, setup);
  EXPECT_EQ(result.status, 101) << "a failed test is still a normal end";
  // This result is the proof from inside the run: the body passes only if the marker was there
  // while it ran.
  EXPECT_NE(result.out.find("test looks_for_the_file ... ok\n"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(premature_exit_file));
  // Unlike the marker, the status file stays after the run, since it tells the build system that
  // the sharding settings were understood.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "status"));

  // Here the marker's directory is missing. The run is refused, because without the marker the
  // build system could not notice a run that dies.
  const std::filesystem::path nowhere = dir.path() / "no-such-dir" / "premature";
  setup.environment.test_premature_exit_file = nowhere.string();
  // The run above has counted its bodies, so the count is cleared before the check that none ran.
  reset_state();
  const RunResult refused = run_with({}, three_passing, setup);
  EXPECT_EQ(refused.status, 101);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("error: cannot create " + base::quote_text(nowhere.string(), '\'') +
                                      ", named by TEST_PREMATURE_EXIT_FILE: "))
      << refused.err;
  EXPECT_EQ(bodies_run, 0);
}

// The premature-exit file goes last, after the JUnit report is written, so that a run that dies
// while it writes the report leaves it: it is still there when the report's file is closed.
TEST_F(RunMain, ThePrematureExitFileIsRemovedOnlyAfterTheReportIsWritten) {
  const ScratchDirectory dir;
  const std::filesystem::path marker = dir.path() / "premature";
  const std::string report = (dir.path() / "r.xml").string();
  std::vector<bool> marker_at_report_close;
  // The hook only watches here: it returns 0, so no close fails, and notes whether the marker
  // exists at the moment the report's file is closed.
  base::set_close_fault([&](const std::string& path) -> std::int64_t {
    // Leaves out the marker's own close and files elsewhere. The report is not compared by name,
    // so a temporary name for it would be seen as well.
    if (path.starts_with(dir.path().string()) && path != marker.string()) {
      marker_at_report_close.push_back(std::filesystem::exists(marker));
    }
    return 0;
  });
  RunSetup setup;
  setup.environment.test_premature_exit_file = marker.string();
  const RunResult result = run_with({"--junit", report}, three_passing, setup);
  // Removed before the local variables that the hook refers to go out of scope.
  base::set_close_fault({});
  EXPECT_EQ(result.status, 0) << result.err;
  // A vector with a single true says two things: just one file was closed, and the marker was
  // there at that time.
  EXPECT_EQ(marker_at_report_close, std::vector<bool>{true}) << "one report, closed while the "
                                                                "marker is still there";
  EXPECT_FALSE(std::filesystem::exists(marker)) << "and gone after it";
  EXPECT_NE(read_file(report).find("tests=\"3\" failures=\"0\""), std::string::npos);
}

// A run whose report could not be written did not get to its end: its premature-exit file stays,
// as it stays when the run stops early, and the last words say that the run failed.
TEST_F(RunMain, APrematureExitFileStaysWhenTheReportCannotBeWritten) {
  const ScratchDirectory dir;
  const std::filesystem::path marker = dir.path() / "premature";
  // As in the test of the unwritable report, the run itself puts a directory in the report's
  // place, after the early check and the creation of the marker.
  planted_directory = dir.path() / "report.xml";
  RunSetup setup;
  setup.environment.test_premature_exit_file = marker.string();
  const RunResult result = run_with({"--junit", planted_directory.string()}, planting, setup);
  EXPECT_EQ(result.status, 101);
  EXPECT_NE(result.out.find("\nresult: FAILED | 1 passed, 0 failed"), std::string::npos)
      << result.out;
  EXPECT_TRUE(result.err.starts_with("error: cannot write the JUnit report ")) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  // The one test passed, so the marker stays because of the report and not because of a test.
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(RunMain, RefusesTwoOutputsThatNameOneFileBeforeAnythingRuns) {
  const ScratchDirectory dir;
  const std::string report = (dir.path() / "s.xml").string();
  // The same file with a "." in its path: comparing the strings would miss it, so the files
  // themselves have to be compared.
  const std::string same_report = (dir.path() / "." / "s.xml").string();
  const std::string other = (dir.path() / "other").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> xml_output_file, premature_exit_file, shard_status_file;
    std::string message;  // empty: accepted
  };
  // Builds the expected line from the two names and paths. Each path is quoted as the user spelled
  // it, so the second case shows two different spellings of one file.
  const auto both = [](std::string_view first, const std::string& a, std::string_view second,
                       const std::string& b) {
    return "error: " + std::string(first) + " " + base::quote_text(a, '\'') + " and " +
           std::string(second) + " " + base::quote_text(b, '\'') + " name the same file\n";
  };
  // Each pairing among the report, the marker and the status file is refused, whether the report
  // comes from the option or from XML_OUTPUT_FILE. The accepted case comes last because its report
  // and status file stay in the directory, where a refused case expects to find nothing.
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
    if (c.message.empty()) {
      // Three separate files are no conflict, so the run goes through and the report holds all
      // three tests.
      EXPECT_EQ(result.status, 0) << c.what << "\n" << result.err;
      EXPECT_NE(read_file(report).find("tests=\"3\""), std::string::npos) << c.what;
      continue;
    }
    EXPECT_EQ(result.status, 101) << c.what;
    EXPECT_EQ(result.err, c.message) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(bodies_run, 0) << c.what;
    // The clash is found before any of the outputs is opened; otherwise the shared file would
    // already exist or have lost its content.
    EXPECT_TRUE(dir.names().empty()) << c.what << ": nothing is created";
  }
}

}  // namespace
