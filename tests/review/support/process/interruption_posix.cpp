// POSIX: the signal handler only writes the signal's number to a pipe; a thread of its own reads
// it and does the work, where nothing has to be async-signal-safe. Tools are asked to end with
// SIGTERM and forced with SIGKILL, each to its whole process group; a tool counts as ended once
// it can be waited for, which waitid tells without reaping it, so that its process id (its
// group's too) cannot have been reused meanwhile, and nothing else runs in its group.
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
#include "support/process/interruption.hpp"
#include "support/process/process_group.hpp"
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

extern "C" void on_signal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  // A full pipe means an interruption is already on its way; nothing more to say.
  [[maybe_unused]] const ssize_t ignored = ::write(wake_fd.load(std::memory_order_relaxed), &byte, 1);
  errno = saved;
}

void ask(ToolId tool) {
  signal_tool_group(static_cast<pid_t>(tool), SIGTERM);
  signal_tool_group(static_cast<pid_t>(tool), SIGCONT);
}
void force(ToolId tool) { signal_tool_group(static_cast<pid_t>(tool), SIGKILL); }
bool ended(ToolId tool) {
  siginfo_t info{};
  const int got = ::waitid(P_PID, static_cast<id_t>(tool), &info, WEXITED | WNOHANG | WNOWAIT);
  // No such child: already reaped, which tool_ended would have recorded first; count it ended.
  if (got != 0) return errno == ECHILD;
  return info.si_pid == static_cast<pid_t>(tool) && !tool_group_running(static_cast<pid_t>(tool));
}
constexpr ToolControl posix_control{&ask, &force, &ended};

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
  unsigned char byte = 0;
  if (base::retry_on_eintr([&] { return ::read(read_fd, &byte, 1); }) != 1) {
    return;  // the pipe is gone: there is nothing left to watch
  }
  const int number = byte;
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
    action.sa_handler = &on_signal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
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
