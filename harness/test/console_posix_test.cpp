// The POSIX console's write to a pipe without a reader: a failed write (EPIPE), never SIGPIPE, and
// the calling thread's signal mask and pending SIGPIPE as they were before it, whatever they were.
// Each case runs in a child process, whose standard output it replaces with such a pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "system/console.hpp"

namespace {

using harness::internal::Stream;
using harness::internal::write_console;

struct ClosedPipeCase {
  std::string_view name;
  bool blocked_before;  // the thread blocks SIGPIPE itself
  bool pending_before;  // and has one of its own waiting
};

bool pipe_signal_blocked() {
  sigset_t mask;
  return ::pthread_sigmask(SIG_SETMASK, nullptr, &mask) == 0 && sigismember(&mask, SIGPIPE) == 1;
}

bool pipe_signal_pending() {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// In the child: 0 when all is as expected, else the number of the first thing that was not.
int write_to_closed_pipe(const ClosedPipeCase& c) {
  int ends[2];
  if (::pipe(ends) != 0 || ::close(ends[0]) != 0) return 10;
  if (::dup2(ends[1], STDOUT_FILENO) != STDOUT_FILENO) return 11;
  if (c.blocked_before) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    if (::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr) != 0) return 12;
    if (c.pending_before && ::pthread_kill(::pthread_self(), SIGPIPE) != 0) return 13;
  }
  const auto written = write_console(Stream::out, "line\n");
  if (written) return 1;
  if (written.error().message().find("write to standard output") != 0) return 2;
  if (pipe_signal_blocked() != c.blocked_before) return 3;
  if (pipe_signal_pending() != c.pending_before) return 4;
  return 0;
}

TEST(ConsolePosix, PipeWithoutReaderIsAFailedWriteThatLeavesTheSignalStateAsItWas) {
  const ClosedPipeCase cases[] = {
      {"SIGPIPE unblocked", false, false},
      {"SIGPIPE blocked by the thread", true, false},
      {"SIGPIPE blocked and one of the thread's own pending", true, true},
  };
  for (const ClosedPipeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(write_to_closed_pipe(c));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
