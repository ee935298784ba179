// POSIX: posix_spawn, which reports a failed start (also a missing working directory) through its
// result rather than as an exit code. Every descriptor is close-on-exec from birth, so a tool that
// another thread starts at the same moment inherits none of them; the child gets its three
// standard descriptors through dup2 in the spawn's file actions, and every other descriptor is
// closed there, also those that this program's caller left open without close-on-exec. Both pipes
// are waited on with poll; the end of a tool is awaited through a pidfd (Linux 5.3 and later) that
// poll reports readable when it ends, or with short looks where there is none, either way without
// reaping it. Each tool leads a process group of its own, made by the spawn itself before the tool
// runs, so that there is no moment at which its group cannot be signalled (base/process_group.hpp).
// A deadline's end is SIGTERM with SIGCONT, then SIGKILL, to that whole group: what the tool
// started there ends with it, also when it is stopped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/eintr.hpp"
#include "base/file_descriptor.hpp"
#include "base/process_group.hpp"
#include "base/spawn_setup.hpp"
#include "support/process/tool_process.hpp"
#include "support/text/quoted_path.hpp"

extern char** environ;

namespace review {

namespace {

constexpr int pipe_capacity = 1024 * 1024;
constexpr const char* null_device = "/dev/null";
// The least room offered to one read; a read may fill all the spare room there is.
constexpr std::size_t read_chunk = 64 * 1024;

// poll's timeout for a wait until `until`: whole milliseconds rounded up, so that the wait never
// ends before it; -1 (no limit) for none.
int poll_timeout(std::optional<std::chrono::steady_clock::time_point> until) {
  if (!until) return -1;
  const auto left = *until - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

struct Pipe {
  base::FileDescriptor read;
  base::FileDescriptor write;
};

// Moves a descriptor that landed on 0, 1 or 2 (this program's own were closed) above them: the
// tool's dup2 onto its standard descriptor would otherwise be a no-op that keeps close-on-exec.
std::expected<base::FileDescriptor, base::Error> above_standard(int fd) {
  base::FileDescriptor owned(fd);
  if (fd > 2) return owned;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return std::unexpected(base::last_system_error(std::string(run_binary)));
  return base::FileDescriptor(moved);
}

std::expected<Pipe, base::Error> make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    return std::unexpected(base::last_system_error(std::string(run_binary)));
  }
  std::expected<base::FileDescriptor, base::Error> read_end = above_standard(fds[0]);
  std::expected<base::FileDescriptor, base::Error> write_end = above_standard(fds[1]);
  if (!read_end) return std::unexpected(read_end.error());
  if (!write_end) return std::unexpected(write_end.error());
#ifdef F_SETPIPE_SZ
  // A larger pipe (Linux) lets a chatty tool write on while this thread is busy with the other
  // stream, and halves the wake-ups per megabyte. Only a wish: the system may refuse it.
  static_cast<void>(::fcntl(write_end->get(), F_SETPIPE_SZ, pipe_capacity));
#endif
  return Pipe{std::move(*read_end), std::move(*write_end)};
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

// posix_spawn with the standard descriptors given, in the working directory, with every signal
// unblocked and at its default action, as the leader of a new process group in this program's
// session. The result is posix_spawn's: 0 or an error number.
int spawn(pid_t& child, std::vector<char*>& argv, const std::filesystem::path& working_directory,
          int input, int output, int error) {
  base::SpawnSetup setup;
  int failed = ::posix_spawn_file_actions_addchdir_np(setup.actions(), working_directory.c_str());
  // dup2 clears close-on-exec on the copy, so exactly these three reach the tool.
  if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(setup.actions(), input, 0);
  if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(setup.actions(), output, 1);
  if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(setup.actions(), error, 2);
  if (failed == 0) failed = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
  // The tool starts with no blocked signals and every signal at its default action, whatever this
  // program inherited or its threads have set up for themselves.
  sigset_t none;
  sigset_t every_signal;
  sigemptyset(&none);
  sigfillset(&every_signal);
  if (failed == 0) failed = ::posix_spawnattr_setsigmask(setup.attributes(), &none);
  if (failed == 0) failed = ::posix_spawnattr_setsigdefault(setup.attributes(), &every_signal);
  // Group 0: the child's own process id. The child joins it before exec, and posix_spawn returns
  // only after that, so the group exists by the time the tool is recorded.
  if (failed == 0) failed = ::posix_spawnattr_setpgroup(setup.attributes(), 0);
  if (failed == 0) {
    failed = ::posix_spawnattr_setflags(
        setup.attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  if (failed == 0) {
    failed =
        ::posix_spawn(&child, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  }
  return failed;
}

// A descriptor that poll reports readable once `child` has ended; none where the system has no
// pidfd. Taken while the child is unreaped, so it cannot name another process.
base::FileDescriptor open_pidfd(pid_t child) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, child, 0);
  if (fd >= 0) return base::FileDescriptor(static_cast<int>(fd));
#endif
  static_cast<void>(child);
  return base::FileDescriptor();
}

// How often the end of a tool is looked for where no pidfd tells it.
constexpr std::chrono::milliseconds pidless_end_look{10};

// The name of a process as the system keeps it, or empty.
std::string process_name(pid_t pid) {
  std::array<char, 64> path{};
  std::snprintf(path.data(), path.size(), "/proc/%d/comm", static_cast<int>(pid));
  const base::FileDescriptor file(::open(path.data(), O_RDONLY | O_CLOEXEC));
  if (!file) return {};
  std::array<char, 64> buffer{};
  const ssize_t got =
      base::retry_on_eintr([&] { return ::read(file.get(), buffer.data(), buffer.size()); });
  if (got <= 0) return {};
  std::string name(buffer.data(), static_cast<std::size_t>(got));
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

ToolStop stop_of(pid_t pid, std::string name, int signal) {
  return ToolStop{ToolMember{pid, std::move(name)}, base::signal_name(signal),
                  base::is_terminal_stop_signal(signal)};
}

}  // namespace

struct ToolProcess::Platform {
  pid_t child = -1;
  bool reaped = false;
  base::FileDescriptor pidfd;
  std::array<base::FileDescriptor, 2> pipes;  // our reading ends, by OutputStream
  std::array<pollfd, 2> polled{};             // a negative descriptor for a stream at its end
  std::array<Bytes*, 2> sinks{};
  int open = 0;
};

void ToolProcess::PlatformDeleter::operator()(Platform* platform) const noexcept {
  delete platform;
}

std::expected<ToolProcess, base::Error> ToolProcess::start(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    std::span<const std::string> arguments) {
  keep_children_waitable();
  const int null_fd = ::open(null_device, O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) {
    return std::unexpected(
        base::last_system_error("open the null device " + quoted_path(null_device)));
  }
  std::expected<base::FileDescriptor, base::Error> null_input = above_standard(null_fd);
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

  pid_t child = -1;
  const int failed =
      spawn(child, argv, working_directory, null_input->get(), out->write.get(), err->write.get());
  // The tool has its copies; with ours closed, end of file arrives when the tool's are closed.
  out->write.reset();
  err->write.reset();
  null_input->reset();
  if (failed != 0) return std::unexpected(base::system_error(std::string(run_binary), failed));
  PlatformPtr platform(new Platform);
  platform->child = child;
  platform->pidfd = open_pidfd(child);
  platform->pipes = {std::move(out->read), std::move(err->read)};
  return ToolProcess(std::move(platform));
}

ToolId ToolProcess::id() const { return static_cast<ToolId>(platform_->child); }

std::expected<void, base::Error> ToolProcess::begin_reading(Bytes& standard_output,
                                                            Bytes& standard_error) {
  Platform& p = *platform_;
  p.polled = {pollfd{p.pipes[0].get(), POLLIN, 0}, pollfd{p.pipes[1].get(), POLLIN, 0}};
  p.sinks = {&standard_output, &standard_error};
  p.open = 2;
  return {};
}

bool ToolProcess::output_open() const { return platform_->open > 0; }

std::expected<bool, base::Error> ToolProcess::wait(
    std::optional<std::chrono::steady_clock::time_point> until) {
  Platform& p = *platform_;
  // poll skips the negative descriptors of streams at their end.
  const int ready = base::retry_on_eintr(
      [&] { return ::poll(p.polled.data(), p.polled.size(), poll_timeout(until)); });
  if (ready < 0) return std::unexpected(base::last_system_error(std::string(wait_for_output)));
  return ready > 0;
}

std::expected<void, base::Error> ToolProcess::read_ready(OutputStream stream) {
  Platform& p = *platform_;
  const auto i = static_cast<std::size_t>(stream);
  const std::string_view operation =
      stream == OutputStream::standard_output ? read_standard_output : read_standard_error;
  pollfd& polled = p.polled[i];
  if (polled.fd < 0 || polled.revents == 0) return {};
  if ((polled.revents & POLLNVAL) != 0) {
    return std::unexpected(base::system_error(std::string(operation), EBADF));
  }
  const std::span<char> room = p.sinks[i]->spare(read_chunk);
  const ssize_t got =
      base::retry_on_eintr([&] { return ::read(polled.fd, room.data(), room.size()); });
  if (got > 0) {
    p.sinks[i]->commit(static_cast<std::size_t>(got));
  } else if (got == 0) {
    polled.fd = -1;
    --p.open;
  } else if (errno != EAGAIN) {
    return std::unexpected(base::last_system_error(std::string(operation)));
  }
  return {};
}

void ToolProcess::close_output() noexcept {
  Platform& p = *platform_;
  for (base::FileDescriptor& pipe : p.pipes) pipe.reset();
  // Nothing may poll the closed numbers again: another thread may have been given them by now.
  for (pollfd& polled : p.polled) polled.fd = -1;
  p.open = 0;
}

// Until the tool is reaped its process id, which is also its group's id, is its own; once it is,
// the group's id stays reserved for as long as anything runs in the group, and nothing else is
// signalled. A tool that moved itself to another group is signalled by its own id while it runs.
void ToolProcess::ask_to_end() noexcept {
  base::signal_led_group(platform_->child, SIGTERM);
  base::signal_led_group(platform_->child, SIGCONT);
}

void ToolProcess::force_to_end() noexcept { base::signal_led_group(platform_->child, SIGKILL); }

bool ToolProcess::has_ended() const {
  if (platform_->reaped) return true;
  siginfo_t info{};
  const int got = base::retry_on_eintr([&] {
    return ::waitid(P_PID, static_cast<id_t>(platform_->child), &info,
                    WEXITED | WNOHANG | WNOWAIT);
  });
  // No such child cannot be while the tool is unreaped; count it ended rather than wait for ever.
  if (got != 0) return true;
  return info.si_pid == platform_->child;
}

bool ToolProcess::await_end(std::optional<std::chrono::steady_clock::time_point> until) {
  Platform& p = *platform_;
  while (!has_ended()) {
    if (!until && !p.pidfd) {
      siginfo_t info{};
      base::retry_on_eintr([&] {
        return ::waitid(P_PID, static_cast<id_t>(p.child), &info, WEXITED | WNOWAIT);
      });
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (until && now >= *until) return false;
    if (p.pidfd) {
      pollfd ended{p.pidfd.get(), POLLIN, 0};
      base::retry_on_eintr([&] { return ::poll(&ended, 1, poll_timeout(until)); });
    } else {
      std::this_thread::sleep_until(std::min(*until, now + pidless_end_look));
    }
  }
  return true;
}

std::expected<ExitStatus, base::Error> ToolProcess::reap() {
  int status = 0;
  if (base::retry_on_eintr([&] { return ::waitpid(platform_->child, &status, 0); }) < 0) {
    return std::unexpected(base::last_system_error(std::string(run_binary)));
  }
  platform_->reaped = true;
  platform_->pidfd.reset();
  ExitStatus ended;
  if (WIFEXITED(status)) {
    ended.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ended.termination_signal = WTERMSIG(status);
  }
  return ended;
}

std::optional<ToolStop> ToolProcess::stopped() const {
  const Platform& p = *platform_;
  if (!p.reaped) {
    siginfo_t info{};
    const int got = base::retry_on_eintr([&] {
      return ::waitid(P_PID, static_cast<id_t>(p.child), &info, WSTOPPED | WNOHANG | WNOWAIT);
    });
    if (got == 0 && info.si_pid == p.child && info.si_code == CLD_STOPPED) {
      return stop_of(p.child, process_name(p.child), info.si_status);
    }
  }
  const std::optional<std::vector<base::ProcessFacts>> members = base::group_members(p.child);
  if (!members) return std::nullopt;
  for (const base::ProcessFacts& member : *members) {
    if (member.state == 'T' && member.stop_signal != 0) {
      return stop_of(member.pid, member.name, member.stop_signal);
    }
  }
  return std::nullopt;
}

bool ToolProcess::others_running() const { return base::group_running(platform_->child); }

std::optional<std::vector<ToolMember>> ToolProcess::others() const {
  const std::optional<std::vector<base::ProcessFacts>> members =
      base::group_members(platform_->child);
  if (!members) return std::nullopt;
  std::vector<ToolMember> others;
  for (const base::ProcessFacts& member : *members) {
    if (member.pid != platform_->child) others.push_back({member.pid, member.name});
  }
  return others;
}

bool ToolProcess::end_others(std::chrono::milliseconds grace, std::chrono::milliseconds limit,
                             std::optional<std::chrono::steady_clock::time_point> force_by) {
  return base::end_gracefully(platform_->child, grace, limit, force_by).forced;
}

}  // namespace review
