// run_tool on POSIX only: exit statuses are 8 bits, a signal leaves no exit code, and a deadline
// ends a tool with SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "helper_path.hpp"
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

TEST(RunToolPosix, ExitStatusIsItsLowEightBits) {
  testkit::ScratchDirectory temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "-1"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(255));
}

TEST(RunToolPosix, ToolEndedByASignalHasNoExitCodeAndNamesTheSignal) {
  testkit::ScratchDirectory temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"signal"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::nullopt);
  EXPECT_EQ(got->termination_signal, std::optional<int>(SIGTERM));
}

TEST(RunToolPosix, AToolEndedAtItsDeadlineIsEndedBySigterm) {
  testkit::ScratchDirectory temp;
  const RunDeadline deadline{
      std::chrono::steady_clock::now() + std::chrono::milliseconds(MG_TOOL_PRINTS_WITHIN_MS),
      std::chrono::milliseconds(2000)};
  const auto got =
      try_run_tool(test::helper_program(), temp.path(), Args{"hang", "out", "err"}, deadline);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::nullopt);
  EXPECT_EQ(got->termination_signal, std::optional<int>(SIGTERM));
  EXPECT_EQ(got->stdout_bytes.view(), "out");
}

TEST(RunToolPosix, ToolThatExitsHasNoSignal) {
  testkit::ScratchDirectory temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "3"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->termination_signal, std::nullopt);
}

TEST(RunToolPosix, FileThatIsNotExecutableIsAFailedStart) {
  testkit::ScratchDirectory temp;
  const auto file = temp.path() / "not-executable";
  std::ofstream(file) << "#!/bin/sh\nexit 0\n";
  ::chmod(file.c_str(), 0644);
  const auto got = try_run_tool(file, temp.path(), Args{});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "run binary: " + base::system_error_text(EACCES));
}

TEST(RunToolPosix, MissingExecutableNamesTheSystemError) {
  testkit::ScratchDirectory temp;
  const auto got = try_run_tool(temp.path() / "missing", temp.path(), Args{});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "run binary: No such file or directory");
}

// With this program's standard input closed, the null device opens as descriptor 0; the tool must
// still get it as its standard input.
TEST(RunToolPosix, WorksWhenThisProgramsStandardInputIsClosed) {
  testkit::ScratchDirectory temp;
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
  testkit::ScratchDirectory temp;
  // "sh" is found along the PATH by a shell or execvp, never by run_tool.
  const auto got = try_run_tool("sh", temp.path(), Args{"-c", "exit 0"});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().operation, "run binary");
}

// Puts a signal's action (and this thread's mask) back when the test is done with them.
class SignalSaved {
 public:
  explicit SignalSaved(int number) : number_(number) {
    ::sigaction(number_, nullptr, &action_);
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
  }
  SignalSaved(const SignalSaved&) = delete;
  SignalSaved& operator=(const SignalSaved&) = delete;
  ~SignalSaved() {
    ::sigaction(number_, &action_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  int number_;
  struct sigaction action_ {};
  sigset_t mask_{};
};

// Callers that ignore SIGCHLD (some daemons and CI agents) have the system reap children on its
// own, so that no wait could find the tool. Either way of asking for that is undone.
TEST(RunToolPosix, WorksWhenThisProgramInheritedSigchldIgnored) {
  struct Setting {
    const char* name;
    void (*handler)(int);
    int flags;
  };
  for (const Setting& setting : {Setting{"SIG_IGN", SIG_IGN, 0},
                                 Setting{"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT}}) {
    testkit::ScratchDirectory temp;
    const SignalSaved saved(SIGCHLD);
    struct sigaction action {};
    action.sa_handler = setting.handler;
    action.sa_flags = setting.flags;
    ASSERT_EQ(::sigaction(SIGCHLD, &action, nullptr), 0);
    const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "3"});
    ASSERT_TRUE(got.has_value()) << setting.name << ": " << got.error().message();
    EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(3)) << setting.name;
  }
}

// A signal that this program ignores and blocks reaches the tool at its default action: the
// helper's SIGTERM ends it.
TEST(RunToolPosix, ToolStartsWithEverySignalAtItsDefault) {
  testkit::ScratchDirectory temp;
  const SignalSaved saved(SIGTERM);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, nullptr), 0);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"signal"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::nullopt) << "the tool ignored SIGTERM";
}

// Descriptors that this program's caller left open, without close-on-exec, stay with this
// program: the tool has its three standard descriptors and nothing else.
TEST(RunToolPosix, ToolSeesNoDescriptorButItsStandardThree) {
  testkit::ScratchDirectory temp;
  const int file = ::open(test::helper_program().c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  const int high = ::dup2(file, 57);
  ASSERT_EQ(high, 57);
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"fds"});
  ::close(high);
  ::close(file);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stdout_bytes.view(), "0\n1\n2\n");
}

// With no descriptor left to open, the first thing run_tool opens is the null device, and the
// failure says so instead of blaming the tool.
TEST(RunToolPosix, NullDeviceThatCannotBeOpenedIsNamed) {
  testkit::ScratchDirectory temp;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit none_left = saved;
  none_left.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none_left), 0);
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", "0"});
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "open the null device '/dev/null': " + base::system_error_text(EMFILE));
}

}  // namespace
}  // namespace review
