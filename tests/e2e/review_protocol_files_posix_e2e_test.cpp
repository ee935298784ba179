// The protocol files on POSIX: links, FIFOs and devices at their paths, and a report under --json
// that is the standard output itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/file_descriptor.hpp"
#include "environment.hpp"
#include "protocol_files_e2e.hpp"

namespace review::e2e {
namespace {

using namespace std::chrono_literals;

TEST_F(ProtocolFilesRun, ALinkAFifoOrADeviceIsNeverThePrematureExitFile) {
  set_fake_tool(good_prompt, 0);
  write(dir / "precious", "important");
  std::filesystem::create_symlink("precious", dir / "plink");
  std::filesystem::create_symlink("nowhere", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  expect_premature_exit_refused("plink", "a symbolic link");
  EXPECT_EQ(read_file(dir / "precious"), "important");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "plink"));
  expect_premature_exit_refused("dangling", "a symbolic link");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << "nothing is made through the link";
  {
    // A reader, so that an open for writing would not block this test: it would show as the
    // FIFO gone at the run's end.
    const base::FileDescriptor reader(
        ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    expect_premature_exit_refused("fifo", "a FIFO");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  // A device node of the test's own: the null device's numbers, which only root may make.
  if (::mknod((dir / "mydev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    expect_premature_exit_refused("mydev", "a device");
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "mydev"));
  }
}

TEST_F(ProtocolFilesRun, AShardStatusFifoIsTouchedNotOpened) {
  set_fake_tool(good_prompt, 0);
  const std::filesystem::path fifo = dir / "status-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader, so that a writer's open would not block this test: it would only show in the
  // times, which an open does not set.
  const base::FileDescriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  const auto long_ago = std::filesystem::last_write_time(fifo) - 24h;
  std::filesystem::last_write_time(fifo, long_ago);
  set_environment("TEST_SHARD_STATUS_FILE", "status-fifo");
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << got.stderr_bytes.view();
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_GT(std::filesystem::last_write_time(fifo), long_ago) << "touched";
}

TEST_F(ProtocolFilesRun, AShardStatusLinkIsTouchedThroughAndStaysALink) {
  set_fake_tool(good_prompt, 0);
  write(dir / "kept", "keep");
  std::filesystem::create_symlink("kept", dir / "to-kept");
  std::filesystem::create_symlink("made", dir / "to-made");
  for (const char* link : {"to-kept", "to-made"}) {
    set_environment("TEST_SHARD_STATUS_FILE", link);
    const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << link << got.stderr_bytes.view();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << link;
  }
  EXPECT_EQ(read_file(dir / "kept"), "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "made")) << "as touch makes a link's target";
  EXPECT_EQ(std::filesystem::file_size(dir / "made"), 0U);
}

// Under --json the standard output carries the event stream alone: a report that would go there
// is refused before the run.
TEST_F(ProtocolFilesRun, AJsonRunRefusesAReportOnItsOwnStandardOutput) {
  set_fake_tool(good_prompt, 0);
  const ToolRun got = run(review_against_fake_tool(), {"--json", "--junit", "/dev/stdout"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(got.stdout_bytes.view(), "");
  EXPECT_EQ(got.stderr_bytes.view(),
            "error: --junit '/dev/stdout' names the standard output, which carries the --json "
            "stream\n");
  EXPECT_TRUE(scratch_roots().empty());
  // Standard error and the null device are other files.
  for (const char* elsewhere : {"/dev/stderr", "/dev/null"}) {
    const ToolRun fine =
        run(review_against_fake_tool(),
            {"--json", "--exact", std::string(text_test_name), "--junit", elsewhere});
    EXPECT_EQ(fine.exit_code, std::optional<std::int32_t>(0))
        << elsewhere << fine.stderr_bytes.view();
  }
}

}  // namespace
}  // namespace review::e2e
