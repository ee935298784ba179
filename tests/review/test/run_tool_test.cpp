// run_tool against the helper program: exit codes, both streams whole, standard input, arguments,
// working directory, environment, failed starts, tools started from several threads at once, and
// runs with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "helper_path.hpp"
#include "helpers/pattern.hpp"
#include "scratch_directory.hpp"
#include "start_line.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/path_text.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

class RunTool : public ::testing::Test {
 protected:
  testkit::ScratchDirectory temp;

  ToolRun run(const Args& args) {
    auto got = try_run_tool(test::helper_program(), temp.path(), args);
    if (!got) ADD_FAILURE() << got.error().message();
    return got ? std::move(*got) : ToolRun{};
  }
};

std::string pattern(std::size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = test::pattern_byte(i, seed);
  return bytes;
}

TEST_F(RunTool, ReturnsTheExitCode) {
  for (const int code : {0, 1, 3, 101}) {
    const ToolRun got = run({"exit", std::to_string(code)});
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(code));
    EXPECT_TRUE(got.stdout_bytes.empty());
    EXPECT_TRUE(got.stderr_bytes.empty());
    // A tool that starts nothing leaves nothing, stops for nothing and signals no one.
    EXPECT_FALSE(got.left_running.has_value());
    EXPECT_FALSE(got.stop.has_value());
    EXPECT_FALSE(got.signalled_program.has_value());
  }
}

TEST_F(RunTool, CapturesMegabytesOfStandardErrorWrittenBeforeAnyStandardOutput) {
  // Far more than a pipe holds: a runner that read only standard output first would stall.
  constexpr std::size_t err_size = 8 * 1024 * 1024 + 17;
  constexpr std::size_t out_size = 3 * 1024 * 1024 + 5;
  const ToolRun got = run({"write", std::to_string(out_size), std::to_string(err_size)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  ASSERT_EQ(got.stderr_bytes.size(), err_size);
  ASSERT_EQ(got.stdout_bytes.size(), out_size);
  EXPECT_TRUE(got.stderr_bytes.view() == pattern(err_size, 2));
  EXPECT_TRUE(got.stdout_bytes.view() == pattern(out_size, 1));
}

TEST_F(RunTool, StandardInputIsAtEndOfFileAtOnce) {
  const ToolRun got = run({"stdin"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  EXPECT_EQ(got.stdout_bytes.view(), "end of file after 0");
}

TEST_F(RunTool, PassesEveryArgumentUnchanged) {
  const Args echoed = {"review", "--json", "", " ", "two words", "tab\there", "\"", "say \"hi\"",
                       "\\", "trailing\\", "trailing space\\", "\\\"", "a\\\\\"b c",
                       "C:\\Program Files\\x\\", "\xC3\xBC" "ber", "\xE6\x97\xA5 \xF0\x9F\x99\x82",
                       "--flag=\"v w\" \\\\"};
  Args args{"args"};
  args.insert(args.end(), echoed.begin(), echoed.end());
  const ToolRun got = run(args);
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  std::string expected;
  for (const std::string& arg : echoed) {
    expected += arg;
    expected.push_back('\0');
  }
  EXPECT_EQ(got.stdout_bytes.view(), expected);
}

TEST_F(RunTool, RunsInTheGivenWorkingDirectory) {
  const ToolRun got = run({"cwd"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  EXPECT_TRUE(std::filesystem::equivalent(path_from_utf8(got.stdout_bytes.view()), temp.path()))
      << got.stdout_bytes.view();
}

TEST_F(RunTool, InheritsTheEnvironment) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  const ToolRun got = run({"env", "PATH"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  EXPECT_EQ(got.stdout_bytes.view(), path);
}

TEST_F(RunTool, MissingExecutableIsAFailedStart) {
  const auto got = try_run_tool(temp.path() / "no-such-tool", temp.path(), Args{"review"});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().operation, "run binary");
  EXPECT_TRUE(got.error().message().starts_with("run binary: ")) << got.error().message();
  EXPECT_NE(got.error().code, 0);
}

TEST_F(RunTool, MissingWorkingDirectoryIsAFailedStart) {
  const auto got = try_run_tool(test::helper_program(), temp.path() / "gone", Args{"exit", "0"});
  ASSERT_FALSE(got.has_value()) << "exit code " << got->exit_code.value_or(-999);
  EXPECT_EQ(got.error().operation, "run binary");
  EXPECT_TRUE(got.error().message().starts_with("run binary: ")) << got.error().message();
  EXPECT_NE(got.error().code, 0);
}

TEST_F(RunTool, ADirectoryIsNoProgram) {
  const auto got = try_run_tool(temp.path(), temp.path(), Args{});
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().message().starts_with("run binary: ")) << got.error().message();
}

// Eight threads start tools at the same moment; one of them runs a tool that waits until it is
// released. If a pipe end of the others leaked into the waiting tool, their pipes would stay open
// and their calls could not return before it ended. So the others must all return first; then the
// waiter is released, and it reports through its exit code that it was released, not timed out.
TEST_F(RunTool, ToolsStartedTogetherDoNotWaitForEachOther) {
  constexpr int threads = 8;
  constexpr int runs_each = 10;
  const std::filesystem::path release = temp.path() / "release";
  testkit::StartLine start(threads);
  ToolRun waiter_run;
  std::string waiter_error;
  std::vector<std::string> failures(threads);

  std::jthread waiter([&] {
    start.arrive_and_wait();
    auto got = try_run_tool(test::helper_program(), temp.path(),
                            Args{"wait-for", path_to_utf8(release), "120"});
    if (got) {
      waiter_run = std::move(*got);
    } else {
      waiter_error = got.error().message();
    }
  });
  {
    std::vector<std::jthread> others;
    for (int t = 1; t < threads; ++t) {
      others.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < runs_each; ++i) {
          auto got = try_run_tool(test::helper_program(), temp.path(), Args{"write", "1000", "10"});
          if (!got) {
            failures[static_cast<std::size_t>(t)] = got.error().message();
          } else if (got->exit_code != 0 || got->stdout_bytes.size() != 1000) {
            failures[static_cast<std::size_t>(t)] = "wrong result";
          }
        }
      });
    }
  }
  // Every other thread has returned while the waiter still waits.
  std::ofstream(release) << "go";
  waiter.join();
  for (int t = 1; t < threads; ++t) EXPECT_EQ(failures[static_cast<std::size_t>(t)], "") << t;
  EXPECT_EQ(waiter_error, "");
  EXPECT_EQ(waiter_run.exit_code, std::optional<std::int32_t>(0)) << "the waiter timed out";
}

// --- Deadlines ----------------------------------------------------------------------------------

// A deadline by which a started tool has printed what it prints at once (the build sets it: a tool
// starts in about a millisecond natively, more slowly under Wine and the sanitizers). Nothing here
// depends on how soon after it the run returns.
RunDeadline deadline_soon(std::chrono::milliseconds grace = std::chrono::milliseconds(2000)) {
  return {std::chrono::steady_clock::now() + std::chrono::milliseconds(MG_TOOL_PRINTS_WITHIN_MS),
          grace};
}

TEST_F(RunTool, AToolStillRunningAtTheDeadlineIsEndedAndWhatItPrintedReturned) {
  const auto got = try_run_tool(test::helper_program(), temp.path(),
                                Args{"hang", "half a line", "a warning\n"}, deadline_soon());
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stopped_at_deadline, std::optional(DeadlineStop::tool_ended));
  EXPECT_EQ(got->stdout_bytes.view(), "half a line");
  EXPECT_EQ(got->stderr_bytes.view(), "a warning\n");
  EXPECT_NE(got->exit_code, std::optional<std::int32_t>(0)) << "it did not get to its end";
}

// A tool that closes both streams and runs on is waited for through its own end, which the
// deadline bounds too.
TEST_F(RunTool, AToolWithItsOutputClosedIsEndedAtTheDeadlineToo) {
  const auto got =
      try_run_tool(test::helper_program(), temp.path(), Args{"quiet-hang"}, deadline_soon());
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stopped_at_deadline, std::optional(DeadlineStop::tool_ended));
  EXPECT_TRUE(got->stdout_bytes.empty());
  EXPECT_TRUE(got->stderr_bytes.empty());
}

// A deadline already past when the tool starts ends it at once: no run outlasts its deadline by
// more than the grace.
TEST_F(RunTool, ADeadlineAlreadyPastEndsTheToolAtOnce) {
  const RunDeadline past{std::chrono::steady_clock::now() - std::chrono::seconds(1),
                         std::chrono::milliseconds(2000)};
  const auto got = try_run_tool(test::helper_program(), temp.path(),
                                Args{"hang", "out", "err"}, past);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stopped_at_deadline, std::optional(DeadlineStop::tool_ended));
}

// A run that ends before its deadline is the run without one, whole.
TEST_F(RunTool, ADeadlineThatIsNotReachedChangesNothing) {
  constexpr std::size_t out_size = 3 * 1024 * 1024 + 5;
  constexpr std::size_t err_size = 100 * 1024 + 1;
  const auto now = std::chrono::steady_clock::now();
  for (const auto at : {now + std::chrono::hours(1), std::chrono::steady_clock::time_point::max()}) {
    const auto got =
        try_run_tool(test::helper_program(), temp.path(),
                     Args{"write", std::to_string(out_size), std::to_string(err_size)},
                     RunDeadline{at, std::chrono::milliseconds(2000)});
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->stopped_at_deadline, std::nullopt);
    EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(0));
    EXPECT_EQ(got->termination_signal, std::nullopt);
    EXPECT_TRUE(got->stdout_bytes.view() == pattern(out_size, 1));
    EXPECT_TRUE(got->stderr_bytes.view() == pattern(err_size, 2));
    const auto exited = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "3"},
                                     RunDeadline{at, std::chrono::milliseconds(2000)});
    ASSERT_TRUE(exited.has_value()) << exited.error().message();
    EXPECT_EQ(exited->exit_code, std::optional<std::int32_t>(3));
    EXPECT_EQ(exited->stopped_at_deadline, std::nullopt);
  }
}

}  // namespace
}  // namespace review
