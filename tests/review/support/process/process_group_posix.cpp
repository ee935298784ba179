// The tool's process group: signalled whole, and looked up in /proc. While the leader is a
// zombie the system still counts it a member (kill with signal 0 succeeds), so whether anything
// else runs there is read from each process's stat line instead.
#include "support/process/process_group.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/eintr.hpp"
#include "base/file_descriptor.hpp"

namespace review {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

// What a stat line tells of a process: its state and its process group. The name, in
// parentheses, may itself hold blanks and parentheses, so the fields are counted from the last
// closing one.
struct StatFields {
  char state = '?';
  pid_t group = 0;
};

bool read_stat(std::string_view pid_text, StatFields& fields) {
  std::array<char, 64> path{};
  std::snprintf(path.data(), path.size(), "/proc/%.*s/stat", static_cast<int>(pid_text.size()),
                pid_text.data());
  const base::FileDescriptor file(::open(path.data(), O_RDONLY | O_CLOEXEC));
  if (!file) return false;
  std::array<char, 1024> buffer{};
  const ssize_t got =
      base::retry_on_eintr([&] { return ::read(file.get(), buffer.data(), buffer.size()); });
  if (got <= 0) return false;
  const std::string_view line(buffer.data(), static_cast<std::size_t>(got));
  const std::size_t name_end = line.rfind(')');
  // ") S PPID PGRP ...": the state, then the parent, then the group.
  if (name_end == std::string_view::npos || name_end + 2 >= line.size()) return false;
  std::string_view rest = line.substr(name_end + 2);
  fields.state = rest.front();
  for (int skip = 0; skip < 2; ++skip) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return false;
    rest.remove_prefix(blank + 1);
  }
  return std::from_chars(rest.data(), rest.data() + rest.size(), fields.group).ec == std::errc{};
}

}  // namespace

void signal_tool_group(pid_t leader, int signal) noexcept {
  // Never the group that the leader is in now, which may be this program's own.
  ::kill(-leader, signal);
  if (::getpgid(leader) != leader) ::kill(leader, signal);
}

bool tool_group_running(pid_t leader) {
  // No process left in the group at all: nothing can be running there.
  if (::kill(-leader, 0) != 0) return false;
  const std::unique_ptr<DIR, DirectoryCloser> proc(::opendir("/proc"));
  if (!proc) return true;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string_view name(entry->d_name);
    if (name.empty() || name.front() < '1' || name.front() > '9') continue;
    StatFields fields;
    // A process that ended between the listing and the read is gone, as it should be.
    if (!read_stat(name, fields) || fields.group != leader) continue;
    if (fields.state != 'Z' && fields.state != 'X') return true;
  }
  return false;
}

}  // namespace review
