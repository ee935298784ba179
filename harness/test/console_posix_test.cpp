// The POSIX console's write to a pipe without a reader: a failed write (EPIPE), never SIGPIPE, and
// the calling thread's signal mask and pending SIGPIPE as they were before it, whatever they were,
// also inside the scope that blocks SIGPIPE once for all of a run's writes, which neither the
// threads that the run starts nor the thread after the scope may see. Each case runs in a child
// process, whose standard output it replaces with such a pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "system/console.hpp"
#include "system/threads.hpp"

namespace {

using harness::internal::ConsoleWritesScope;
using harness::internal::Stream;
using harness::internal::write_console;

struct ClosedPipeCase {
  std::string_view name;
  bool blocked_before;  // the thread blocks SIGPIPE itself
  bool pending_before;  // and has one of its own waiting
  int scopes = 0;       // ConsoleWritesScopes around the write, nested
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
  const auto write_lines = [&] {
    for (int line = 0; line < 2; ++line) {
      const auto written = write_console(Stream::out, "line\n");
      if (written) return 1;
      if (written.error().message().find("write to standard output") != 0) return 2;
      if (pipe_signal_blocked() != (c.blocked_before || c.scopes > 0)) return 3;
      if (pipe_signal_pending() != c.pending_before) return 4;
    }
    return 0;
  };
  {
    std::optional<ConsoleWritesScope> outer;
    std::optional<ConsoleWritesScope> inner;
    if (c.scopes > 0) outer.emplace();
    if (c.scopes > 1) inner.emplace();
    if (const int failed = write_lines(); failed != 0) return failed;
    inner.reset();  // the outer scope's block stays
    if (const int failed = write_lines(); failed != 0) return failed;
  }
  if (pipe_signal_blocked() != c.blocked_before) return 5;
  if (pipe_signal_pending() != c.pending_before) return 6;
  return 0;
}

// Whether SIGPIPE is blocked on a thread that the system's starter starts from this one.
std::optional<bool> blocked_on_started_thread() {
  bool blocked = false;
  auto thread = harness::internal::system_thread_starter().start(
      [&] { blocked = pipe_signal_blocked(); });
  if (!thread) return std::nullopt;
  thread->join();
  return blocked;
}

// In the child: 0 when a started thread's mask is the one from before the scopes, else the number
// of the first thing that was not.
int start_thread_in_scope(bool blocked_before, int scopes) {
  if (blocked_before) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    if (::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr) != 0) return 10;
  }
  {
    std::optional<ConsoleWritesScope> outer;
    std::optional<ConsoleWritesScope> inner;
    if (scopes > 0) outer.emplace();
    if (scopes > 1) inner.emplace();
    const std::optional<bool> blocked = blocked_on_started_thread();
    if (!blocked) return 1;
    if (*blocked != blocked_before) return 2;
  }
  const std::optional<bool> blocked = blocked_on_started_thread();
  if (!blocked) return 3;
  if (*blocked != blocked_before) return 4;
  return 0;
}

int status_of_child(int (*work)()) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(work());
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(ConsolePosix, PipeWithoutReaderIsAFailedWriteThatLeavesTheSignalStateAsItWas) {
  const ClosedPipeCase cases[] = {
      {"SIGPIPE unblocked", false, false},
      {"SIGPIPE blocked by the thread", true, false},
      {"SIGPIPE blocked and one of the thread's own pending", true, true},
      {"SIGPIPE unblocked, in a scope", false, false, 1},
      {"SIGPIPE unblocked, in two nested scopes", false, false, 2},
      {"SIGPIPE blocked by the thread, in a scope", true, false, 1},
      {"SIGPIPE blocked and one of the thread's own pending, in a scope", true, true, 1},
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

TEST(ConsolePosix, ThreadsStartedInAScopeHaveTheMaskFromBeforeIt) {
  struct Case {
    std::string_view name;
    int (*work)();
  };
  const Case cases[] = {
      {"SIGPIPE unblocked, no scope", [] { return start_thread_in_scope(false, 0); }},
      {"SIGPIPE unblocked, in a scope", [] { return start_thread_in_scope(false, 1); }},
      {"SIGPIPE unblocked, in two nested scopes", [] { return start_thread_in_scope(false, 2); }},
      {"SIGPIPE blocked by the thread, in a scope", [] { return start_thread_in_scope(true, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(status_of_child(c.work), 0);
  }
}

}  // namespace
