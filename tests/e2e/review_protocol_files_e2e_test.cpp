// The build system's protocol files as the review program treats them, on every platform: the
// shard-status file touched as `touch` does, the premature-exit file created only where nothing
// is and removed only while it is the file the run created, and a run that is refused for any of
// its outputs leaving the file system as it found it.
#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/escape.hpp"
#include "child_process.hpp"
#include "environment.hpp"
#include "protocol_files_e2e.hpp"

namespace review::e2e {
namespace {

using namespace std::chrono_literals;

TEST_F(ProtocolFilesRun, TheShardStatusFileIsTouchedNeverEmptied) {
  set_fake_tool(good_prompt, 0);
  const std::filesystem::path status = dir / "status";
  write(status, "keep");
  const auto long_ago = std::filesystem::last_write_time(status) - 24h;
  std::filesystem::last_write_time(status, long_ago);
  set_environment("TEST_SHARD_STATUS_FILE", "status");
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stderr_bytes.view();
  EXPECT_EQ(read_file(status), "keep") << "what was there stays";
  EXPECT_GT(std::filesystem::last_write_time(status), long_ago) << "its times are set to now";

  // Where nothing is, an empty file is made.
  set_environment("TEST_SHARD_STATUS_FILE", "new-status");
  const ToolRun fresh = run_only(review_against_fake_tool(), text_test_name);
  EXPECT_EQ(fresh.exit_code, std::optional<std::int32_t>(0)) << fresh.stderr_bytes.view();
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new-status"));
  EXPECT_EQ(std::filesystem::file_size(dir / "new-status"), 0U);
}

// What stands at the premature-exit file's path before the run: only nothing, or an empty file,
// may become the marker; the rest is refused before anything runs and left as it was.
TEST_F(ProtocolFilesRun, ThePrematureExitFileIsMadeOnlyWhereNothingOrAnEmptyFileIs) {
  set_fake_tool(good_prompt, 0);
  write(dir / "full", "important");
  std::filesystem::create_directory(dir / "a-dir");
  expect_premature_exit_refused("full", "a file that is not empty");
  EXPECT_EQ(read_file(dir / "full"), "important");
  expect_premature_exit_refused("a-dir", "a directory");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a-dir"));

  for (const bool existed : {false, true}) {
    if (existed) write(dir / "marker", "");
    set_environment("TEST_PREMATURE_EXIT_FILE", "marker");
    const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stderr_bytes.view();
    EXPECT_EQ(got.stderr_bytes.view(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "marker")) << "removed at the run's end";
  }
}

// `TEST_PREMATURE_EXIT_FILE=run.log review >>run.log`: the file, empty when the run took it over,
// holds what was written to it during the run at its end, and stays. Here the fake tool writes its
// arguments there.
TEST_F(ProtocolFilesRun, APrematureExitFileThatHoldsDataAtTheEndStays) {
  set_fake_tool(good_prompt, 0);
  const std::filesystem::path log = dir / "run.log";
  for (const bool existed : {false, true}) {
    std::filesystem::remove(log);
    if (existed) write(log, "");
    set_environment("TEST_PREMATURE_EXIT_FILE", "run.log");
    set_environment("MG_FAKE_TOOL_ARGS", path_to_utf8(log));
    const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << existed;
    EXPECT_EQ(got.stderr_bytes.view(),
              "error: cannot remove 'run.log', named by TEST_PREMATURE_EXIT_FILE: the file that "
              "this run created holds data now; it is left as it is\n")
        << existed;
    EXPECT_EQ(read_file(log), "review\n") << existed << ": what the tool wrote stays";
  }
}

// Two live runs with one premature-exit file: the first holds its marker for its whole life, so
// the second is refused and leaves it, instead of taking over the empty file that the first then
// removes while the second still runs. Once the first has ended, the path is free again.
TEST_F(ProtocolFilesRun, ASecondRunWithTheSamePrematureExitFileIsRefused) {
  set_fake_tool(good_prompt, 0);
  std::filesystem::create_directory(dir / "started");
  set_environment("TEST_PREMATURE_EXIT_FILE", "marker");
  set_environment("MG_FAKE_TOOL_STARTED", path_to_utf8(dir / "started"));
  set_environment("MG_FAKE_TOOL_WAIT_FOR", path_to_utf8(dir / "go"));
  testkit::ChildRequest request;
  request.program = path_to_utf8(review_against_fake_tool());
  request.args = {"--exact", std::string(text_test_name)};
  request.working_directory = dir;
  std::expected<testkit::Child, base::Error> first = testkit::start_child(request);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  // Whatever the test's end, the first run's tool is let go before the run is ended and waited for.
  struct LetGo {
    std::filesystem::path go;
    ~LetGo() { testkit::write_file(go, ""); }
  } const let_go{dir / "go"};
  // The first run's tool has started: its marker is made and held.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::filesystem::is_empty(dir / "started") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(std::filesystem::is_empty(dir / "started")) << "the first run's tool did not start";
  // A second run that got as far as its tool would find it let go at once.
  set_environment("MG_FAKE_TOOL_STARTED", "");
  set_environment("MG_FAKE_TOOL_WAIT_FOR", "");

  const ToolRun second = run_only(review_against_fake_tool(), text_test_name);
  EXPECT_EQ(second.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(second.stdout_bytes.view(), "") << "no test case runs";
  EXPECT_EQ(second.stderr_bytes.view(),
            "error: cannot create 'marker', named by TEST_PREMATURE_EXIT_FILE: another run holds "
            "it\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "marker")) << "the first run's marker stays";

  write(dir / "go", "");
  const auto ended = first->wait();
  ASSERT_TRUE(ended.has_value()) << ended.error().message();
  EXPECT_EQ(ended->exit_code, std::optional<std::int32_t>(0)) << ended->err;
  EXPECT_FALSE(std::filesystem::exists(dir / "marker")) << "removed at the first run's end";
  const ToolRun third = run_only(review_against_fake_tool(), text_test_name);
  EXPECT_EQ(third.exit_code, std::optional<std::int32_t>(0)) << third.stderr_bytes.view();
}

// Every output is judged before any is made: the report's missing directories are made only when
// nothing else refuses the run.
TEST_F(ProtocolFilesRun, ARefusedRunMakesNoDirectories) {
  set_fake_tool(good_prompt, 0);
  const std::string junit = native_path("newA/newB/r.xml");
  const std::string status = native_path("missing/s");
  set_environment("TEST_SHARD_STATUS_FILE", status);
  const ToolRun got = run(review_against_fake_tool(), {"--junit", junit});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_TRUE(std::string(got.stderr_bytes.view())
                  .starts_with("error: cannot create " + base::quote_text(status, '\'') +
                               ", named by TEST_SHARD_STATUS_FILE: "))
      << got.stderr_bytes.view();
  EXPECT_FALSE(std::filesystem::exists(dir / "newA")) << "the report's directories are not made";
  unset_environment("TEST_SHARD_STATUS_FILE");

  // A name too long for the system is refused before the run too, and makes nothing.
  const std::string long_name = native_path("newA/newB/" + std::string(300, 'a') + ".xml");
  const ToolRun too_long = run(review_against_fake_tool(), {"--junit", long_name});
  EXPECT_EQ(too_long.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(too_long.stdout_bytes.view(), "") << "no test case runs";
  EXPECT_TRUE(std::string(too_long.stderr_bytes.view())
                  .starts_with("error: cannot write the JUnit report " +
                               base::quote_text(long_name, '\'') + ", named by --junit: "))
      << too_long.stderr_bytes.view();
  EXPECT_FALSE(std::filesystem::exists(dir / "newA"));
}

// Two outputs that will be one file once the missing directories are made.
TEST_F(ProtocolFilesRun, OutputsThatMeetThroughAMissingDirectoryAreRefused) {
  set_fake_tool(good_prompt, 0);
  const std::string marker = native_path("out1/r.xml");
  const std::string junit = native_path("out1/sub/../r.xml");
  set_environment("TEST_PREMATURE_EXIT_FILE", marker);
  const ToolRun got = run(review_against_fake_tool(), {"--junit", junit});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(got.stderr_bytes.view(), "error: --junit " + base::quote_text(junit, '\'') +
                                         " and TEST_PREMATURE_EXIT_FILE " +
                                         base::quote_text(marker, '\'') + " name the same file\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out1"));
}

}  // namespace
}  // namespace review::e2e
