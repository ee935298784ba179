// run_tool against tools that misbehave: killed part way, closing standard output early, writing
// hundreds of megabytes, and leaving a child of their own behind that holds their pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
  test_scratch::ScratchDirectory temp;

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

}  // namespace
}  // namespace review
