// Linux: each process's environment as it was started (/proc/PID/environ) and its state, the
// third field of /proc/PID/stat.
#include <algorithm>
#include <filesystem>
#include <string>

#include "leftover_processes.hpp"
#include "scratch_directory.hpp"

namespace review::e2e {

namespace {

bool has_ended(const std::filesystem::path& process) {
  const std::string stat = testkit::read_file(process / "stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return true;
  const char state = stat[name_end + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

std::vector<pid_t> processes_carrying(std::string_view variable, std::string_view value) {
  std::string entry(variable);
  entry += '=';
  entry += value;
  entry += '\0';
  std::vector<pid_t> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    // The variables one after another, each ended by a zero byte.
    const std::string environment = '\0' + testkit::read_file(it->path() / "environ");
    if (!environment.contains('\0' + entry) || has_ended(it->path())) continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

}  // namespace review::e2e
