// POSIX: posix_spawn, which reports a failed start (also a missing working directory) through its
// result rather than as an exit code. Every descriptor is close-on-exec from birth, so a tool that
// another thread starts at the same moment inherits none of them; the child gets its three
// standard descriptors through dup2 in the spawn's file actions, and every other descriptor is
// closed there, also those that this program's caller left open without close-on-exec.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "support/text/quoted_path.hpp"
#include "support/steps/run_tool.hpp"
#include "support/os/running_tools.hpp"

extern char** environ;

namespace review {

namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Not retried on EINTR: on Linux the descriptor is released whatever close reports.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

constexpr int pipe_capacity = 1024 * 1024;
constexpr const char* null_device = "/dev/null";

struct Pipe {
  Fd read;
  Fd write;
};

// Moves a descriptor that landed on 0, 1 or 2 (this program's own were closed) above them: the
// tool's dup2 onto its standard descriptor would otherwise be a no-op that keeps close-on-exec.
std::expected<Fd, base::Error> above_standard(int fd) {
  Fd owned(fd);
  if (fd > 2) return owned;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return std::unexpected(base::last_system_error(std::string(run_binary)));
  return Fd(moved);
}

std::expected<Pipe, base::Error> make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    return std::unexpected(base::last_system_error(std::string(run_binary)));
  }
  std::expected<Fd, base::Error> read_end = above_standard(fds[0]);
  std::expected<Fd, base::Error> write_end = above_standard(fds[1]);
  if (!read_end) return std::unexpected(read_end.error());
  if (!write_end) return std::unexpected(write_end.error());
  fds = {read_end->release(), write_end->release()};
#ifdef F_SETPIPE_SZ
  // A larger pipe (Linux) lets a chatty tool write on while this thread is busy with the other
  // stream, and halves the wake-ups per megabyte. Only a wish: the system may refuse it.
  static_cast<void>(::fcntl(fds[1], F_SETPIPE_SZ, pipe_capacity));
#endif
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Spawn attributes and file actions, destroyed on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// The least room offered to one read; a read may fill all the spare room there is.
constexpr std::size_t read_chunk = 64 * 1024;

// Reads both pipes until each reports end of file, waiting on both at once, so that a tool that
// fills one pipe while the other is being waited on cannot stall.
std::expected<void, base::Error> drain(Fd& out, Fd& err, Bytes& out_bytes, Bytes& err_bytes) {
  std::array<pollfd, 2> polled{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
  std::array<Bytes*, 2> sinks{&out_bytes, &err_bytes};
  std::array<const char*, 2> names{"read the tool's standard output",
                                   "read the tool's standard error"};
  int open = 2;
  while (open > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(base::last_system_error("wait for the tool's output"));
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      if ((polled[i].revents & POLLNVAL) != 0) {
        return std::unexpected(base::system_error(names[i], EBADF));
      }
      const std::span<char> room = sinks[i]->spare(read_chunk);
      const ssize_t got = ::read(polled[i].fd, room.data(), room.size());
      if (got > 0) {
        sinks[i]->commit(static_cast<std::size_t>(got));
      } else if (got == 0) {
        polled[i].fd = -1;  // poll skips negative descriptors
        --open;
      } else if (errno != EINTR && errno != EAGAIN) {
        return std::unexpected(base::last_system_error(names[i]));
      }
    }
  }
  return {};
}

// With SIGCHLD ignored (a disposition that this program may have inherited) the system reaps
// children itself and no wait can find them; the default disposition, which also discards the
// signal, lets them be waited for. Checked on every run, since nothing stops a caller's library
// from setting it again.
void keep_children_waitable() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  struct sigaction reset {};
  reset.sa_handler = SIG_DFL;
  sigemptyset(&reset.sa_mask);
  ::sigaction(SIGCHLD, &reset, nullptr);
}

// Waits until the child has ended without reaping it, then takes it off the record of running
// tools: until then an interruption may still signal its process id, which is not yet free for
// reuse.
void await_end(pid_t child) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  tool_ended(child);
}

// Waits for the child, retrying on EINTR. A status of a signal leaves the exit code absent and
// names the signal in `signal`, where given.
std::expected<std::optional<std::int32_t>, base::Error> wait_for(pid_t child,
                                                           std::optional<int>* signal = nullptr) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(base::last_system_error(std::string(run_binary)));
  }
  if (WIFEXITED(status)) return std::optional<std::int32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status) && signal != nullptr) *signal = WTERMSIG(status);
  return std::optional<std::int32_t>();
}

}  // namespace

std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                           const std::filesystem::path& working_directory,
                                           std::span<const std::string> arguments) {
  const std::string start_failed(run_binary);
  keep_children_waitable();
  const int null_fd = ::open(null_device, O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) {
    return std::unexpected(base::last_system_error("open the null device " + quoted_path(null_device)));
  }
  std::expected<Fd, base::Error> null_input = above_standard(null_fd);
  if (!null_input) return std::unexpected(null_input.error());
  std::expected<Pipe, base::Error> out = make_pipe();
  if (!out) return std::unexpected(out.error());
  std::expected<Pipe, base::Error> err = make_pipe();
  if (!err) return std::unexpected(err.error());

  std::vector<std::string> argv_text;
  argv_text.reserve(arguments.size() + 1);
  argv_text.push_back(program.native());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  int failed = ::posix_spawn_file_actions_addchdir_np(setup.actions(), working_directory.c_str());
  // dup2 clears close-on-exec on the copy, so exactly these three reach the tool.
  if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(setup.actions(), null_input->get(), 0);
  if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(setup.actions(), out->write.get(), 1);
  if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(setup.actions(), err->write.get(), 2);
  if (failed == 0) failed = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
  // The tool starts with no blocked signals and every signal at its default action, whatever this
  // program inherited or its threads have set up for themselves.
  sigset_t none;
  sigset_t every_signal;
  sigemptyset(&none);
  sigfillset(&every_signal);
  if (failed == 0) failed = ::posix_spawnattr_setsigmask(setup.attributes(), &none);
  if (failed == 0) failed = ::posix_spawnattr_setsigdefault(setup.attributes(), &every_signal);
  if (failed == 0) {
    failed = ::posix_spawnattr_setflags(setup.attributes(),
                                        POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  pid_t child = -1;
  if (failed == 0) {
    ToolStart start;
    failed = ::posix_spawn(&child, argv[0], setup.actions(), setup.attributes(), argv.data(),
                           environ);
    if (failed == 0) start.started(child);
  }
  // The tool has its copies; with ours closed, end of file arrives when the tool's are closed.
  out->write.reset();
  err->write.reset();
  null_input->reset();
  if (failed != 0) return std::unexpected(base::system_error(start_failed, failed));

  ToolRun run;
  std::expected<void, base::Error> drained;
  try {
    drained = drain(out->read, err->read, run.stdout_bytes, run.stderr_bytes);
  } catch (...) {
    // Out of memory for the capture: still reap the tool before the exception goes on.
    out->read.reset();
    err->read.reset();
    await_end(child);
    static_cast<void>(wait_for(child));
    throw;
  }
  // On a read failure the tool is still waited for, so that no zombie is left; closing the read
  // ends first means it cannot block on a full pipe meanwhile.
  out->read.reset();
  err->read.reset();
  await_end(child);
  std::expected<std::optional<std::int32_t>, base::Error> code = wait_for(child, &run.termination_signal);
  if (!drained) return std::unexpected(drained.error());
  if (!code) return std::unexpected(code.error());
  run.exit_code = *code;
  return run;
}

}  // namespace review
