// A tool that is a wrapper script and starts children of its own. Under --end-slow each test case
// ends at its end-after limit with nothing that its tool started left running, whether the tool
// waits for a child that holds its pipes, exits leaving one, or closes its streams and runs on; a
// child left behind on the null device is ended when the tool ends, and told; a tool that stops
// itself is ended at the limit all the same. (A tool that ends its own process group, a run
// interrupted while such a tool waits, a tool at a terminal, one that is continued and one that
// signals the program: callers_posix_test.cpp.)
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_test_base.hpp"
#include "environment.hpp"
#include "leftover_processes.hpp"
#include "wrapper_program.hpp"

namespace review::e2e {
namespace {

class WrapperTool : public ReviewProgram {
 protected:
  // Unique to the test: its own directory's path.
  std::string token = path_to_utf8(dir);

  void SetUp() override {
    ReviewProgram::SetUp();
    set_environment(std::string(wrapper_marker), token);
  }
  void TearDown() override {
    // What a failed test left behind ends here, not with the machine.
    for (const pid_t leftover : left_running()) ::kill(leftover, SIGKILL);
    unset_environment("MG_WRAPPER_MODE");
    unset_environment("MG_WRAPPER_TOOL");
    unset_environment("TEST_TIME_LIMITS");
    unset_environment(std::string(wrapper_marker));
    ReviewProgram::TearDown();
  }

  std::vector<pid_t> left_running() const { return processes_carrying(wrapper_marker, token); }

  ToolRun run_wrapper(const char* mode, bool end_slow, std::vector<std::string> more = {},
                      int end_after_ms = MG_TOOL_PRINTS_WITHIN_MS) {
    set_environment("MG_WRAPPER_MODE", mode);
    set_environment("MG_WRAPPER_TOOL", built_mossgate().native());
    std::vector<std::string> args{"--test-threads", "2"};
    if (end_slow) {
      set_environment("TEST_TIME_LIMITS", "integration=0:0:" + std::to_string(end_after_ms));
      args.emplace_back("--end-slow");
    }
    args.insert(args.end(), more.begin(), more.end());
    return run(review_against_wrapper_tool(), args);
  }
};

struct Wrapper {
  const char* mode;
  bool end_slow;  // the tool would run for a quarter of an hour without the end-after limit
};

void PrintTo(const Wrapper& wrapper, std::ostream* out) { *out << wrapper.mode; }

class WrapperToolRun : public WrapperTool, public ::testing::WithParamInterface<Wrapper> {};

// The wrapper prints no review, so both test cases fail; what counts is that the run ends, by the
// limit where one is needed, and that nothing of either tool is left running once it has.
TEST_P(WrapperToolRun, EndsWithNothingThatTheToolStartedLeftRunning) {
  const Wrapper& wrapper = GetParam();
  const ToolRun got = run_wrapper(wrapper.mode, wrapper.end_slow);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_TRUE(report.contains("result: FAILED | 0 passed, 2 failed, ")) << report;
  EXPECT_EQ(count_of(report, ", past the end-after limit of "), wrapper.end_slow ? 2u : 0u)
      << report;
  EXPECT_EQ(got.stderr_bytes.view(), "");
  EXPECT_EQ(left_running(), std::vector<pid_t>{}) << "left running by the " << wrapper.mode
                                                  << " wrapper";
}

INSTANTIATE_TEST_SUITE_P(Modes, WrapperToolRun,
                         ::testing::Values(Wrapper{"hang", true}, Wrapper{"fork-and-exit", true},
                                           Wrapper{"close-and-run", true},
                                           Wrapper{"detach", false}),
                         [](const auto& case_info) {
                           std::string name = case_info.param.mode;
                           std::erase(name, '-');
                           return name;
                         });

// A tool that stops itself and is never continued is ended at the end-after limit, the only thing
// that can end the wait: SIGTERM goes with SIGCONT, so it ends when asked, and its failure says
// that it was stopped.
TEST_F(WrapperTool, AStoppedToolIsEndedAtTheLimitAndItsFailureSaysItWasStopped) {
  const ToolRun got = run_wrapper("stop", true);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_EQ(count_of(report, ", past the end-after limit of "), 2u) << report;
  EXPECT_EQ(count_of(report, "no exit code (ended by signal " + std::to_string(SIGTERM) + ")\n"),
            2u)
      << report;
  EXPECT_EQ(count_of(report, ") was stopped by SIGSTOP\n"), 2u) << report;
  EXPECT_EQ(count_of(report, ") is stopped by SIGSTOP; the test waits until it is continued"), 2u)
      << report;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

// A tool that passes but leaves a child running: the test case still passes, and the run tells
// what was left and that it was ended, on the console and in the JSON stream, at the test's
// notice and in its end.
TEST_F(WrapperTool, WhatAPassingToolLeftRunningIsEndedAndTold) {
  const ToolRun console = run_wrapper("pass-and-leave", false);
  const std::string report(console.stdout_bytes.view());
  EXPECT_EQ(console.exit_code, std::optional<std::int32_t>(0)) << report;
  for (const std::string_view name : {text_test_name, json_test_name}) {
    EXPECT_TRUE(report.contains("test " + std::string(name) +
                                ": the tool left 1 process running: sleep (process "))
        << report;
  }
  EXPECT_EQ(count_of(report, "); it was ended\n"), 2u) << report;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});

  const ToolRun json = run_wrapper("pass-and-leave", false, {"--json"});
  const std::string events(json.stdout_bytes.view());
  EXPECT_EQ(json.exit_code, std::optional<std::int32_t>(0)) << events;
  EXPECT_EQ(count_of(events, "\"event\":\"notice\""), 2u) << events;
  EXPECT_EQ(count_of(events, "\"notices\":[\"the tool left 1 process running: sleep (process "), 2u)
      << events;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

// What a passing tool left that ignores the request to end holds its test case past the limit:
// the failure names what held it. The clean-up is forced by the grace, which is longer than the
// limit, so the limit is met whatever the machine's speed.
TEST_F(WrapperTool, ALeftoverThatHoldsATestPastItsLimitIsNamedInItsFailure) {
  const ToolRun got = run_wrapper("pass-and-leave-stubborn", true, {}, 1900);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_EQ(count_of(report, ", past the end-after limit of "), 2u) << report;
  EXPECT_EQ(count_of(report, "the tool left 1 process running: sleep (process "), 4u)
      << "each test's notice and its transcript\n" << report;
  EXPECT_EQ(count_of(report, "); it did not end when asked and was killed after the grace\n"), 4u)
      << report;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

}  // namespace
}  // namespace review::e2e
