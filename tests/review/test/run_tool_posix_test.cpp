// run_tool on POSIX only: exit statuses are 8 bits, and a signal leaves no exit code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "helper_path.hpp"
#include "support/run_tool.hpp"
#include "temp_dir.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

TEST(RunToolPosix, ExitStatusIsItsLowEightBits) {
  test::TempDir temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "-1"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(255));
}

TEST(RunToolPosix, ToolEndedByASignalHasNoExitCodeAndNamesTheSignal) {
  test::TempDir temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"signal"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::nullopt);
  EXPECT_EQ(got->termination_signal, std::optional<int>(SIGTERM));
}

TEST(RunToolPosix, ToolThatExitsHasNoSignal) {
  test::TempDir temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "3"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->termination_signal, std::nullopt);
}

TEST(RunToolPosix, FileThatIsNotExecutableIsAFailedStart) {
  test::TempDir temp;
  const auto file = temp.path() / "not-executable";
  std::ofstream(file) << "#!/bin/sh\nexit 0\n";
  ::chmod(file.c_str(), 0644);
  const auto got = try_run_tool(file, temp.path(), Args{});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "run binary: " + system_error_text(EACCES));
}

TEST(RunToolPosix, MissingExecutableNamesTheSystemError) {
  test::TempDir temp;
  const auto got = try_run_tool(temp.path() / "missing", temp.path(), Args{});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "run binary: No such file or directory");
}

// With this program's standard input closed, the null device opens as descriptor 0; the tool must
// still get it as its standard input.
TEST(RunToolPosix, WorksWhenThisProgramsStandardInputIsClosed) {
  test::TempDir temp;
  const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(saved, 0);
  ::close(0);
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"stdin"});
  ::dup2(saved, 0);
  ::close(saved);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stdout_bytes.view(), "end of file after 0");
}

TEST(RunToolPosix, NoPathSearchForABareName) {
  test::TempDir temp;
  // "sh" is found along the PATH by a shell or execvp, never by run_tool.
  const auto got = try_run_tool("sh", temp.path(), Args{"-c", "exit 0"});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().operation, "run binary");
}

}  // namespace
}  // namespace review
