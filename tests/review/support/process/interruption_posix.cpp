// POSIX: the signal handler only writes the signal's number and its sender to a pipe; a thread of
// its own reads them and does the work, where nothing has to be async-signal-safe. A signal that
// a running tool's group sent (the sender's process group is the tool's) is no interruption: it is
// kept for that tool, whose run ends it and fails, and the watch goes on. Otherwise tools are asked
// to end with SIGTERM (and SIGCONT, for one that is stopped) and forced with SIGKILL, each to its
// whole process group; a tool counts as ended once it has ended and nothing else runs in its
// group. Until its run takes it off the record, its process id (its group's too) cannot have been
// reused: unreaped, or reaped while its group still has members.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/eintr.hpp"
#include "base/process_group.hpp"
#include "support/process/interruption.hpp"
#include "support/process/running_tools.hpp"

namespace review {

namespace {

// Set once, before the watch starts, and only read after.
InterruptionReport report_to = nullptr;

constexpr std::array<int, 3> watched_signals{SIGINT, SIGTERM, SIGHUP};
constexpr std::chrono::milliseconds interruption_grace{2000};

// The pipe's writing end, for the handler; lock-free, so reading it there is safe.
std::atomic<int> wake_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// What the handler tells the watch: one write, shorter than a pipe's atomic size.
struct Caught {
  int number = 0;
  pid_t sender = 0;  // 0 unless another process sent it with kill or sigqueue
};

extern "C" void on_signal(int number, siginfo_t* info, void* /*context*/) {
  const int saved = errno;
  Caught caught{number, 0};
  if (info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE)) {
    caught.sender = info->si_pid;
  }
  // A full pipe means an interruption is already on its way; nothing more to say.
  [[maybe_unused]] const ssize_t ignored =
      ::write(wake_fd.load(std::memory_order_relaxed), &caught, sizeof(caught));
  errno = saved;
}

void ask(ToolId tool) {
  base::signal_led_group(static_cast<pid_t>(tool), SIGTERM);
  base::signal_led_group(static_cast<pid_t>(tool), SIGCONT);
}
void force(ToolId tool) { base::signal_led_group(static_cast<pid_t>(tool), SIGKILL); }
bool ended(ToolId tool) {
  siginfo_t info{};
  const int got = ::waitid(P_PID, static_cast<id_t>(tool), &info, WEXITED | WNOHANG | WNOWAIT);
  // No such child: reaped by its run already, which leaves the record only once its group is
  // empty.
  if (got != 0 && errno != ECHILD) return false;
  if (got == 0 && info.si_pid != static_cast<pid_t>(tool)) return false;
  return !base::group_running(static_cast<pid_t>(tool));
}
constexpr ToolControl posix_control{&ask, &force, &ended};

// Whether `sender` is the tool or of its process group. A sender that has ended by the time this
// is asked can no longer be placed, and its signal counts as an interruption.
bool from_tool(ToolId tool, std::int64_t sender) {
  const auto pid = static_cast<pid_t>(sender);
  return pid > 0 && (pid == static_cast<pid_t>(tool) || ::getpgid(pid) == static_cast<pid_t>(tool));
}

std::string_view signal_name(int number) {
  switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

void write_line(std::string_view line) {
  while (!line.empty()) {
    const ssize_t written =
        base::retry_on_eintr([&] { return ::write(STDERR_FILENO, line.data(), line.size()); });
    if (written <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Ends the process by the signal, with its default action, so that the caller sees how it ended.
// Process 1 (of a container) is the exception: the system discards signals whose action is the
// default there, so it ends with the status a shell gives a process ended by that signal.
[[noreturn]] void end_by(int number) {
  if (::getpid() != 1) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
  }
  ::_exit(128 + number);
}

void watch(int read_fd) {
  Caught caught;
  for (;;) {
    if (base::retry_on_eintr([&] { return ::read(read_fd, &caught, sizeof(caught)); }) !=
        static_cast<ssize_t>(sizeof(caught))) {
      return;  // the pipe is gone: there is nothing left to watch
    }
    if (caught.sender == 0 ||
        !take_signal_from_tool(&from_tool, caught.sender, base::signal_name(caught.number))) {
      break;
    }
  }
  const int number = caught.number;
  const std::vector<std::string_view> tests = end_running_tools(posix_control, interruption_grace);
  if (report_to != nullptr) report_to(signal_name(number));
  write_line(interruption_line(signal_name(number), tests));
  end_by(number);
}

void install() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return;  // without the watch, signals act as before
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  wake_fd.store(fds[1]);
  try {
    std::thread(watch, fds[0]).detach();
  } catch (...) {
    return;
  }
  for (const int number : watched_signals) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = &on_signal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace

void watch_for_interruption(InterruptionReport report) {
  static std::once_flag once;
  std::call_once(once, [report] {
    report_to = report;
    install();
  });
}

}  // namespace review
