// POSIX: posix_spawn with the dead output on descriptor 1 and a pipe on 2. SIGPIPE is set to its
// default in the program, so that the test sees what a user's shell would.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/eintr.hpp"
#include "dead_output.hpp"

// Starts a program whose standard output cannot take its writes, collects what it prints to
// standard error and tells how it ended. open_dead supplies the descriptor that goes on 1, and the
// write end of a pipe goes on 2. The parent then closes its own copies, reads the pipe to its end
// and only afterwards reaps the child. A failure to open, spawn or reap comes back as text made
// from errno.
extern char** environ;

namespace review::e2e {

namespace {

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The descriptor to hand the program as its standard output.
std::expected<int, std::string> open_dead(DeadOutput output) {
  switch (output) {
    case DeadOutput::full_device: {
      const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (fd < 0) return std::unexpected(failed("open /dev/full"));
      return fd;
    }
    case DeadOutput::pipe_without_reader: {
      std::array<int, 2> fds{};
      if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(failed("pipe"));
      ::close(fds[0]);
      // The caller owns and closes this end. With no reader left, a write raises SIGPIPE, or fails
      // with EPIPE where the signal is ignored.
      return fds[1];
    }
    case DeadOutput::read_only_handle: {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) return std::unexpected(failed("open /dev/null"));
      return fd;
    }
  }
  return std::unexpected(std::string("unknown output"));
}

}  // namespace

std::optional<std::string> unavailable(DeadOutput) { return std::nullopt; }

std::expected<DeadOutputRun, std::string> run_with_dead_stdout(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    DeadOutput output) {
  const std::expected<int, std::string> dead = open_dead(output);
  if (!dead) return std::unexpected(dead.error());
  std::array<int, 2> err{};
  if (::pipe2(err.data(), O_CLOEXEC) != 0) {
    ::close(*dead);
    return std::unexpected(failed("pipe"));
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, *dead, 1);
  ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  // An ignored signal stays ignored across exec, so a test runner that ignores SIGPIPE would
  // otherwise pass that on to the program.
  sigaddset(&pipe_signal, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::string path = program.native();
  std::vector<char*> argv{path.data(), nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(*dead);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(err[0]);
    // posix_spawn returns its error number instead of setting errno, which failed() reads.
    errno = spawned;
    return std::unexpected(failed("posix_spawn"));
  }

  DeadOutputRun run;
  std::array<char, 4096> buffer{};
  // Read before waiting: a program that filled the pipe would block in its write and never end.
  // End of file comes only because the parent has closed its own copy of the write end.
  for (;;) {
    const ssize_t got =
        base::retry_on_eintr([&] { return ::read(err[0], buffer.data(), buffer.size()); });
    if (got <= 0) break;
    run.stderr_bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(err[0]);
  int status = 0;
  if (base::retry_on_eintr([&] { return ::waitpid(child, &status, 0); }) < 0) {
    return std::unexpected(failed("waitpid"));
  }
  // Status 101 gives exit_code 101 and "exit 101"; death by SIGPIPE leaves exit_code empty and
  // gives "signal 13".
  if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
    run.ended = "exit " + std::to_string(*run.exit_code);
  } else if (WIFSIGNALED(status)) {
    run.ended = "signal " + std::to_string(WTERMSIG(status));
  }
  return run;
}

}  // namespace review::e2e
