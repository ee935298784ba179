// A tool that is a wrapper script and starts children of its own. Under --end-slow each test case
// ends at its end-after limit with nothing that its tool started left running, whether the tool
// waits for a child that holds its pipes, exits leaving one, or closes its streams and runs on; a
// child left behind on the null device is ended when the tool ends. (A tool that ends its own
// process group, and a run interrupted while such a tool waits: callers_posix_test.cpp.)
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
    unset_environment("TEST_TIME_LIMITS");
    unset_environment(std::string(wrapper_marker));
    ReviewProgram::TearDown();
  }

  std::vector<pid_t> left_running() const { return processes_carrying(wrapper_marker, token); }

  ToolRun run_wrapper(const char* mode, bool end_slow) {
    set_environment("MG_WRAPPER_MODE", mode);
    std::vector<std::string> args{"--test-threads", "2"};
    if (end_slow) {
      set_environment("TEST_TIME_LIMITS",
                      "integration=0:0:" + std::to_string(MG_TOOL_PRINTS_WITHIN_MS));
      args.emplace_back("--end-slow");
    }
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

}  // namespace
}  // namespace review::e2e
