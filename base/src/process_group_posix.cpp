// Process groups: signalled whole, looked up in /proc where the system has it, and ended asked
// first and forced after a grace. Whether a group has members at all needs no /proc: kill with
// signal 0 tells, counting unreaped members too.
#include "base/process_group.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <thread>

#include "base/eintr.hpp"
#include "base/file_descriptor.hpp"

namespace base {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

// The blank-separated field `index` (0: the first) of `rest`, or nothing past its end.
std::optional<std::string_view> field(std::string_view rest, int index) {
  for (int skip = 0; skip < index; ++skip) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(blank + 1);
  }
  return rest.substr(0, rest.find_first_of(" \n"));
}

template <class Number>
bool read_number(std::optional<std::string_view> text, Number& number) {
  return text && !text->empty() &&
         std::from_chars(text->data(), text->data() + text->size(), number).ec == std::errc{};
}

std::optional<ProcessFacts> read_stat(std::string_view pid_text) {
  std::array<char, 64> path{};
  std::snprintf(path.data(), path.size(), "/proc/%.*s/stat", static_cast<int>(pid_text.size()),
                pid_text.data());
  const FileDescriptor file(::open(path.data(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  // A stat line is some 300 bytes; the name in it is at most 64 on any Linux.
  std::array<char, 2048> buffer{};
  const ssize_t got =
      retry_on_eintr([&] { return ::read(file.get(), buffer.data(), buffer.size()); });
  if (got <= 0) return std::nullopt;
  return parse_stat_line(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
}

// Field numbers after the name, counting the state as 0 ("man 5 proc": fields 3, 5 and 52).
constexpr int state_field = 0;
constexpr int group_field = 2;
constexpr int exit_code_field = 49;

}  // namespace

std::optional<ProcessFacts> parse_stat_line(std::string_view line) {
  const std::size_t name_begin = line.find(" (");
  const std::size_t name_end = line.rfind(')');
  if (name_begin == std::string_view::npos || name_end == std::string_view::npos ||
      name_end < name_begin + 2 || name_end + 2 >= line.size()) {
    return std::nullopt;
  }
  ProcessFacts facts;
  if (!read_number(std::optional(line.substr(0, name_begin)), facts.pid)) return std::nullopt;
  facts.name = std::string(line.substr(name_begin + 2, name_end - name_begin - 2));
  const std::string_view rest = line.substr(name_end + 2);
  const std::optional<std::string_view> state = field(rest, state_field);
  if (!state || state->size() != 1) return std::nullopt;
  facts.state = state->front();
  if (!read_number(field(rest, group_field), facts.group)) return std::nullopt;
  // Linux keeps the signal that stopped a process in its exit code field (3.5 and later).
  int exit_code = 0;
  if (facts.state == 'T' && read_number(field(rest, exit_code_field), exit_code) &&
      is_stop_signal(exit_code)) {
    facts.stop_signal = exit_code;
  }
  return facts;
}

std::optional<std::vector<ProcessFacts>> group_members(pid_t group) {
  const std::unique_ptr<DIR, DirectoryCloser> proc(::opendir("/proc"));
  if (!proc) return std::nullopt;
  std::vector<ProcessFacts> members;
  bool any = false;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string_view name(entry->d_name);
    if (name.empty() || name.front() < '1' || name.front() > '9') continue;
    any = true;
    // A process that ended between the listing and the read is gone, as it should be.
    std::optional<ProcessFacts> facts = read_stat(name);
    if (!facts || facts->group != group || facts->state == 'Z' || facts->state == 'X') continue;
    members.push_back(std::move(*facts));
  }
  // A /proc that lists no process at all (this one among them) is not the process table.
  if (!any) return std::nullopt;
  return members;
}

bool group_exists(pid_t group) noexcept { return group > 0 && ::kill(-group, 0) == 0; }

bool group_running(pid_t group) {
  if (!group_exists(group)) return false;
  const std::optional<std::vector<ProcessFacts>> members = group_members(group);
  return !members || !members->empty();
}

void signal_group(pid_t group, int signal) noexcept {
  if (group > 0) ::kill(-group, signal);
}

void signal_led_group(pid_t leader, int signal) noexcept {
  signal_group(leader, signal);
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == 0 && ::getpgid(leader) != leader) {
    ::kill(leader, signal);
  }
}

EndedGroup end_gracefully(pid_t group, std::chrono::milliseconds grace,
                          std::chrono::milliseconds limit,
                          std::optional<std::chrono::steady_clock::time_point> force_by) {
  using Clock = std::chrono::steady_clock;
  // Nothing signals the end of a group's last process; hence the short looks.
  constexpr std::chrono::milliseconds look_interval{10};
  EndedGroup ended;
  signal_group(group, SIGTERM);
  signal_group(group, SIGCONT);
  Clock::time_point force_at = Clock::now() + grace;
  if (force_by && *force_by < force_at) force_at = *force_by;
  for (;;) {
    if (!group_running(group)) {
      ended.emptied = true;
      return ended;
    }
    const Clock::time_point now = Clock::now();
    if (!ended.forced && now >= force_at) {
      signal_group(group, SIGKILL);
      ended.forced = true;
    }
    if (ended.forced && now >= force_at + limit) return ended;
    std::this_thread::sleep_until(ended.forced ? now + look_interval
                                               : std::min(force_at, now + look_interval));
  }
}

std::string signal_name(int signal) {
  if (const char* abbreviation = ::sigabbrev_np(signal)) return "SIG" + std::string(abbreviation);
  return "signal " + std::to_string(signal);
}

bool is_stop_signal(int signal) noexcept {
  return signal == SIGSTOP || signal == SIGTSTP || is_terminal_stop_signal(signal);
}

bool is_terminal_stop_signal(int signal) noexcept { return signal == SIGTTIN || signal == SIGTTOU; }

}  // namespace base
