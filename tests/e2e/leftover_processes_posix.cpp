// Linux: each process's environment as it was started (/proc/PID/environ) and its state, the
// third field of /proc/PID/stat.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "leftover_processes.hpp"

namespace review::e2e {

namespace {

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_ended(const std::filesystem::path& process) {
  const std::string stat = contents(process / "stat");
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
    const std::string environment = '\0' + contents(it->path() / "environ");
    if (!environment.contains('\0' + entry) || has_ended(it->path())) continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

}  // namespace review::e2e
