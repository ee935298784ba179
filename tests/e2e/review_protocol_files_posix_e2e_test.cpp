// The protocol files on POSIX: links, FIFOs and devices at their paths, and a report under --json
// that is the standard output itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "base/file_descriptor.hpp"
#include "child_process.hpp"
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
// is refused before the run. Standard error is the run's own too; the null device mixes with
// nothing.
TEST_F(ProtocolFilesRun, AJsonRunRefusesAReportOnItsOwnStandardOutput) {
  set_fake_tool(good_prompt, 0);
  const ToolRun got = run(review_against_fake_tool(), {"--json", "--junit", "/dev/stdout"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(got.stdout_bytes.view(), "");
  EXPECT_EQ(got.stderr_bytes.view(),
            "error: --junit '/dev/stdout' names the standard output, which carries the --json "
            "stream\n");
  EXPECT_TRUE(scratch_roots().empty());
  const ToolRun on_error = run(review_against_fake_tool(), {"--json", "--junit", "/dev/stderr"});
  EXPECT_EQ(on_error.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(on_error.stdout_bytes.view(), "");
  EXPECT_EQ(on_error.stderr_bytes.view(),
            "error: --junit '/dev/stderr' names the standard error of this run\n");
  const ToolRun fine = run(review_against_fake_tool(),
                           {"--json", "--exact", std::string(text_test_name), "--junit", "/dev/null"});
  EXPECT_EQ(fine.exit_code, std::optional<std::int32_t>(0)) << fine.stderr_bytes.view();
}

// The run started by a shell with its streams sent where the command says, as a caller's script
// sends them: `review ARGS REDIRECTIONS`, in the test's directory.
testkit::ChildRun run_by_shell(const std::filesystem::path& program, const std::filesystem::path& dir,
                               const std::string& args_and_redirections) {
  testkit::ChildRequest request;
  request.program = "/bin/sh";
  request.args = {"-c", "exec \"$0\" " + args_and_redirections, path_to_utf8(program)};
  request.working_directory = dir;
  auto run = testkit::run_child(request);
  if (!run) {
    ADD_FAILURE() << run.error().message();
    return {};
  }
  return std::move(*run);
}

// A protocol file or the report that is the run's own standard output or error would take the
// caller's log from it: removed as the marker, emptied by a report, its times the only news of a
// touch. Each is refused before anything runs, the log kept, and the refusal written to it.
TEST_F(ProtocolFilesRun, AnOutputThatIsTheRunsOwnStandardStreamIsRefused) {
  set_fake_tool(good_prompt, 0);
  struct Case {
    const char* variable;  // the protocol file's setting, or nothing for --junit
    const char* path;
    std::string redirections;
    const char* stream;
    const char* where_the_error_goes;  // the file, or nothing for the captured standard error
  };
  const Case cases[] = {
      {"TEST_PREMATURE_EXIT_FILE", "elog", "2>>elog >/dev/null", "error", "elog"},
      {"TEST_PREMATURE_EXIT_FILE", "log", "--junit r.xml >log", "output", nullptr},
      {"TEST_SHARD_STATUS_FILE", "log", ">log", "output", nullptr},
      {nullptr, "log", "--junit log >log", "output", nullptr},
      {nullptr, "elog", "--json --junit elog 2>>elog", "error", "elog"},
  };
  for (const Case& c : cases) {
    write(dir / c.path, "the caller's line\n");
    if (c.variable != nullptr) set_environment(c.variable, c.path);
    const testkit::ChildRun got = run_by_shell(review_against_fake_tool(), dir, c.redirections);
    if (c.variable != nullptr) unset_environment(c.variable);
    const std::string what = c.redirections;
    const std::string line = "error: " + std::string(c.variable != nullptr ? c.variable : "--junit") +
                             " '" + c.path + "' names the standard " + c.stream +
                             " of this run\n";
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << what;
    const bool to_file = c.where_the_error_goes != nullptr;
    EXPECT_EQ(to_file ? read_file(dir / c.where_the_error_goes) : got.err,
              to_file ? "the caller's line\n" + line : line)
        << what;
    if (!to_file) {
      // The shell's `>` emptied the log; the run added nothing to it and left it there.
      EXPECT_EQ(read_file(dir / c.path), "") << what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "r.xml")) << what;
    EXPECT_TRUE(scratch_roots().empty()) << what << ": no test case ran";
    std::filesystem::remove(dir / c.path);
  }
}

// A FIFO at the report's path is opened without blocking: with nobody reading it the run is
// refused before the tests, and makes no premature-exit file; with a reader the report goes to it.
TEST_F(ProtocolFilesRun, AJunitFifoWithoutAReaderIsRefusedBeforeTheRunAndOneWithAReaderWritten) {
  set_fake_tool(good_prompt, 0);
  ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0600), 0);
  set_environment("TEST_PREMATURE_EXIT_FILE", "m");
  const ToolRun refused = run(review_against_fake_tool(), {"--junit", "f"});
  EXPECT_EQ(refused.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(refused.stdout_bytes.view(), "") << "no test case runs";
  EXPECT_EQ(refused.stderr_bytes.view(),
            "error: cannot write the JUnit report 'f', named by --junit: nobody reads the FIFO\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "m"));
  EXPECT_TRUE(scratch_roots().empty());

  const base::FileDescriptor reader(::open((dir / "f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  const ToolRun written =
      run(review_against_fake_tool(), {"--exact", std::string(text_test_name), "--junit", "f"});
  EXPECT_EQ(written.exit_code, std::optional<std::int32_t>(0)) << written.stderr_bytes.view();
  std::string report;
  std::array<char, 4096> buffer{};
  for (ssize_t count = 0; (count = ::read(reader.get(), buffer.data(), buffer.size())) > 0;) {
    report.append(buffer.data(), static_cast<std::size_t>(count));
  }
  EXPECT_TRUE(report.starts_with("<?xml")) << report;
  EXPECT_TRUE(report.contains("tests=\"1\" failures=\"0\"")) << report;
  EXPECT_FALSE(std::filesystem::exists(dir / "m")) << "removed after the report";
}

// The premature-exit file goes after every report is written: a report that fails at the end
// (a full device) leaves it, and the run fails.
TEST_F(ProtocolFilesRun, APrematureExitFileStaysWhenTheReportFails) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  set_fake_tool(good_prompt, 0);
  set_environment("TEST_PREMATURE_EXIT_FILE", "m");
  const ToolRun got =
      run(review_against_fake_tool(), {"-q", "--exact", std::string(text_test_name), "--junit", "/dev/full"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_TRUE(std::string(got.stderr_bytes.view())
                  .starts_with("error: cannot write the JUnit report '/dev/full'"))
      << got.stderr_bytes.view();
  EXPECT_TRUE(std::filesystem::exists(dir / "m"));
}

// The place check asks the directory itself whether it takes a file: as root too, /sys does not,
// and the run is refused before it runs instead of failing at its end.
TEST_F(ProtocolFilesRun, AReportDirectoryThatTakesNoFileIsRefusedBeforeTheRun) {
  struct stat sys{};
  if (::stat("/sys/kernel", &sys) != 0 || !S_ISDIR(sys.st_mode)) GTEST_SKIP() << "no /sys here";
  set_fake_tool(good_prompt, 0);
  const ToolRun got = run(review_against_fake_tool(), {"--junit", "/sys/x.xml"});
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101));
  EXPECT_EQ(got.stdout_bytes.view(), "") << "no test case runs";
  EXPECT_TRUE(std::string(got.stderr_bytes.view())
                  .starts_with("error: cannot write the JUnit report '/sys/x.xml', named by "
                               "--junit: cannot create a file in '/sys': "))
      << got.stderr_bytes.view();
}

}  // namespace
}  // namespace review::e2e
