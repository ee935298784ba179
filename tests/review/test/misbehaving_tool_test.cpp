// run_tool against tools that misbehave: killed part way, closing standard output early, writing
// hundreds of megabytes, leaving a child of their own behind that holds their pipes or runs on
// without them, and, with a deadline, ignoring the request to end and hanging with such a child.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "helpers/pattern_block.hpp"
#include "misbehaving_tool_path.hpp"
#include "process_facts.hpp"
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/path_text.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

class MisbehavingTool : public ::testing::Test {
 protected:
  testkit::ScratchDirectory temp;

  ToolRun run(const Args& args) {
    auto got = try_run_tool(test::misbehaving_tool(), temp.path(), args);
    if (!got) ADD_FAILURE() << got.error().message();
    return got ? std::move(*got) : ToolRun{};
  }
};

// The block is the pattern of its seed, and a mismatch is found where it is.
TEST(PatternBlock, IsThePatternOfItsSeedAndShowsWhereBytesDiffer) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    const std::string_view block = test::pattern_block(seed);
    ASSERT_EQ(block.size() % test::pattern_period, 0u);
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{250}, std::size_t{251},
                                std::size_t{777}, block.size() - 1}) {
      ASSERT_EQ(block[i], test::pattern_byte(i, seed)) << "seed " << seed << " byte " << i;
    }
  }
  std::string bytes(test::pattern_block(7).substr(0, 5000));
  bytes += bytes.substr(0, 4);  // the pattern goes on where it started: wrong from byte 5000
  EXPECT_EQ(test::first_pattern_mismatch(bytes, 7), 5000u);
  EXPECT_EQ(test::first_pattern_mismatch(bytes.substr(0, 5000), 7), 5000u);
  EXPECT_EQ(test::first_pattern_mismatch(bytes, 8), 0u);
}

void expect_pattern(std::string_view bytes, std::size_t size, unsigned seed, const char* name) {
  ASSERT_EQ(bytes.size(), size) << name;
  EXPECT_EQ(test::first_pattern_mismatch(bytes, seed), size) << name << " differs there";
}

// Killed from outside, the tool gives no exit code on POSIX and the killer's code on Windows;
// either way run_tool returns normally, with what the tool wrote before it died.
TEST_F(MisbehavingTool, KilledToolLeavesWhatItWroteAndTheSystemsVerdict) {
  constexpr std::size_t size = 3 * 1024 * 1024 + 1;
  const ToolRun got = run({"killed", std::to_string(size)});
  EXPECT_EQ(got.exit_code, test::exit_code_after_abrupt_end());
  expect_pattern(got.stdout_bytes.view(), size, 1, "stdout");
  EXPECT_TRUE(got.stderr_bytes.empty());
}

// The end of one stream is no end of the run: standard error is read on to its own end.
TEST_F(MisbehavingTool, StandardOutputClosedEarlyStandardErrorStillReadToItsEnd) {
  for (const std::size_t out : {std::size_t{0}, std::size_t{100}, std::size_t{2 * 1024 * 1024}}) {
    constexpr std::size_t err = 5 * 1024 * 1024 + 3;
    const ToolRun got = run({"close-stdout", std::to_string(out), std::to_string(err)});
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << out;
    expect_pattern(got.stdout_bytes.view(), out, 1, "stdout");
    expect_pattern(got.stderr_bytes.view(), err, 2, "stderr");
  }
}

// Hundreds of megabytes natively (the build makes it less where a byte costs more: sanitizers,
// Wine), on both streams at once, arrive whole.
TEST_F(MisbehavingTool, HundredsOfMegabytesArriveWhole) {
  constexpr std::size_t out = MG_FLOOD_BYTES;
  constexpr std::size_t err = MG_FLOOD_BYTES / 16 + 7;
  const ToolRun got = run({"flood", std::to_string(out), std::to_string(err)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  expect_pattern(got.stdout_bytes.view(), out, 1, "stdout");
  expect_pattern(got.stderr_bytes.view(), err, 2, "stderr");
}

// run_tool sets no time limit and reads each pipe to its end of file, which comes only when every
// process holding its writing end has closed it. A tool that exits at once but leaves a child
// holding its standard output and error therefore keeps run_tool reading until that child is
// done; the run returns with the child's output in the capture, and the exit code is the tool's.
// A child that never ends would keep run_tool waiting for ever.
TEST_F(MisbehavingTool, BackgroundChildHoldingThePipesIsWaitedForThroughThem) {
  const std::filesystem::path marker = temp.path() / "grandchild-done";
  const ToolRun got = run({"orphan", "1500", path_to_utf8(marker)});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0));
  // The child wrote these last before it closed the pipes by ending.
  EXPECT_EQ(got.stdout_bytes.view(), "parent\ngrandchild\n");
  EXPECT_EQ(got.stderr_bytes.view(), "grandchild err\n");
  EXPECT_TRUE(std::filesystem::exists(marker));
}

// --- Deadlines ----------------------------------------------------------------------------------

// A deadline by which a started tool has printed what it prints at once (the build sets it, for
// the slow starts under Wine and the sanitizers).
RunDeadline deadline_soon(std::chrono::milliseconds grace) {
  return {std::chrono::steady_clock::now() + std::chrono::milliseconds(MG_TOOL_PRINTS_WITHIN_MS),
          grace};
}

// A deadline by which a started tool has also started its copy, seen it run and, where it then
// exits, exited: two program starts and an exit, each given the margin above.
RunDeadline deadline_after_its_copy_runs(std::chrono::milliseconds grace) {
  return {std::chrono::steady_clock::now() + std::chrono::milliseconds(5 * MG_TOOL_PRINTS_WITHIN_MS),
          grace};
}

// How long the tool's copy lingers before it writes its marker: minutes, so that only its end
// with the run keeps it from writing, however slow the machine.
constexpr int linger_ms = 120'000;

// Expects that the copy that wrote `marker`.pid was ended with the run: waits for its end (which
// comes at once when it was ended, and only after its linger time when it was not), then checks
// that it never came to write its marker. The tool went on only once the copy ran, so the copy's
// process id is there.
void expect_ended_with_the_run(const std::filesystem::path& marker, const char* what) {
  std::filesystem::path pid_file = marker;
  pid_file += ".pid";
  unsigned long pid = 0;
  ASSERT_TRUE(std::ifstream(pid_file) >> pid) << what << ": the copy never ran";
  test::wait_for_end_of(pid);
  EXPECT_FALSE(std::filesystem::exists(marker)) << what << ": the child outlived the run";
}

// A tool that ignores the request to end is forced after the grace (POSIX: SIGKILL); on Windows
// there is no request to ignore.
TEST_F(MisbehavingTool, AToolThatIgnoresTheRequestToEndIsForcedAfterTheGrace) {
  const auto got = try_run_tool(test::misbehaving_tool(), temp.path(), Args{"stubborn"},
                                deadline_soon(std::chrono::milliseconds(200)));
  ASSERT_TRUE(got.has_value()) << got.error().message();
  const test::EndedStatus ended = test::status_after_deadline(false);
  EXPECT_EQ(got->exit_code, ended.exit_code);
  EXPECT_EQ(got->termination_signal, ended.termination_signal);
  EXPECT_EQ(got->stopped_at_deadline, std::optional(DeadlineStop::tool_ended));
  EXPECT_EQ(got->stdout_bytes.view(), "stubborn\n");
}

// A child that holds the pipes open keeps a run without a deadline reading (see above); at a
// deadline the run returns all the same, with what had arrived, whether the tool itself had
// ended by then or was still running.
TEST_F(MisbehavingTool, AChildHoldingThePipesDoesNotHoldTheRunPastItsDeadline) {
  const struct {
    const char* mode;
    DeadlineStop stop;
  } cases[] = {{"orphan", DeadlineStop::output_left_open},
               {"hang-with-child", DeadlineStop::tool_ended}};
  // The cases mostly wait (for the deadline): each in a thread of its own, so that they wait
  // together.
  std::vector<std::thread> runs;
  for (const auto& c : cases) runs.emplace_back([&] {
    const std::filesystem::path marker = temp.path() / (std::string(c.mode) + "-grandchild-done");
    const auto got =
        try_run_tool(test::misbehaving_tool(), temp.path(),
                     Args{c.mode, std::to_string(linger_ms), path_to_utf8(marker)},
                     deadline_after_its_copy_runs(std::chrono::milliseconds(2000)));
    ASSERT_TRUE(got.has_value()) << c.mode << ": " << got.error().message();
    EXPECT_EQ(got->stopped_at_deadline, std::optional(c.stop)) << c.mode;
    // Returned before the child wrote its lines.
    EXPECT_EQ(got->stdout_bytes.view(), "parent\n") << c.mode;
    EXPECT_TRUE(got->stderr_bytes.empty()) << c.mode;
    if (c.stop == DeadlineStop::output_left_open) {
      EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(0)) << c.mode << ": the tool's own";
    }
    // The child was ended with the tool's process group (Windows: its job) before the run
    // returned: it never comes to write its marker.
    expect_ended_with_the_run(marker, c.mode);
  });
  for (std::thread& run : runs) run.join();
}

// What a tool leaves running once it has ended and its output is closed is ended before the run
// returns, with or without a deadline: a child on the null device that the tool left behind as it
// exited, one that ignores the request to end (forced after the grace), and one of a tool that
// closed its streams and ran on until its deadline. What a tool that ended left is told: how many
// (where the system lists them) and whether it had to be forced. (The stubborn child may be asked
// before it has set itself to ignore the request, so whether it was forced is not fixed here; a
// child that ignores it from its start: the end-to-end tests.)
TEST_F(MisbehavingTool, NothingThatTheToolStartedOutlivesTheRun) {
  constexpr auto grace = std::chrono::milliseconds(200);
  const struct {
    const char* name;
    Args args;  // before the linger time and the marker
    std::optional<DeadlineStop> stop;
    const char* stdout_bytes;
    std::optional<bool> forced;  // whether what it left had to be forced
  } cases[] = {{"detach", {"detach", "linger"}, std::nullopt, "parent\n", false},
               {"detach-stubborn", {"detach", "linger-stubborn"}, std::nullopt, "parent\n",
                std::nullopt},
               {"close-and-run", {"close-and-run"}, DeadlineStop::tool_ended, "", std::nullopt}};
  std::vector<std::thread> runs;
  for (const auto& c : cases) runs.emplace_back([&] {
    const std::filesystem::path marker = temp.path() / (std::string(c.name) + "-child-done");
    Args args = c.args;
    args.push_back(std::to_string(linger_ms));
    args.push_back(path_to_utf8(marker));
    // Without a stop expected the deadline is never met: it only gives the grace.
    const RunDeadline deadline =
        c.stop ? deadline_after_its_copy_runs(grace)
               : RunDeadline{std::chrono::steady_clock::now() + std::chrono::minutes(10), grace};
    const auto got = try_run_tool(test::misbehaving_tool(), temp.path(), args, deadline);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message();
    EXPECT_EQ(got->stopped_at_deadline, c.stop) << c.name;
    EXPECT_EQ(got->stdout_bytes.view(), c.stdout_bytes) << c.name;
    if (!c.stop) {
      EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(0)) << c.name;
      ASSERT_TRUE(got->left_running.has_value()) << c.name << ": what it left is told";
      ASSERT_TRUE(got->left_running->processes.has_value()) << c.name;
      EXPECT_EQ(got->left_running->processes->size(), 1u) << c.name;
      if (c.forced) {
        EXPECT_EQ(got->left_running->forced, *c.forced) << c.name;
      }
    }
    expect_ended_with_the_run(marker, c.name);
  });
  for (std::thread& run : runs) run.join();
}

}  // namespace
}  // namespace review
