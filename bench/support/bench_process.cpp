// Timed runs of whole processes for the benchmarks.
#include "bench_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/eintr.hpp"

// Starts a program with posix_spawn, waits with wait4 and turns the resource usage into a sample.
// The wall clock runs from just before the spawn to just after the wait, so process creation
// counts too. The median and the complete write share no state with the timed run.
extern char** environ;

namespace bench {

namespace {

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged while
// they are used. The closing null ends the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> all;
  for (std::string& s : strings) all.push_back(s.data());
  all.push_back(nullptr);
  return all;
}

}  // namespace

std::expected<ProcessSample, std::string> time_process(std::vector<std::string> argv,
                                                       std::vector<std::string> env, bool quiet) {
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // The error number is returned, not left in errno. For an empty env, envp holds just its closing
  // null and would start the program with no variables, hence environ.
  const int error =
      posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected("cannot start '" + argv[0] + "': " + std::strerror(error));
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    return std::unexpected(std::string("wait4: ") + std::strerror(errno));
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
    return std::unexpected("'" + command + "' failed (status " + std::to_string(status) + ")");
  }
  const auto seconds_of = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  // On Linux ru_maxrss counts units of 1024 bytes, so 2048 becomes 2.0 MiB.
  return ProcessSample{std::chrono::duration<double>(end - start).count(),
                       static_cast<double>(usage.ru_maxrss) / 1024.0, seconds_of(usage.ru_utime),
                       seconds_of(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // Four values sorted as 1, 2, 3, 4 give (2 + 3) / 2 = 2.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = base::retry_on_eintr([&] { return ::write(fd, data, size); });
    // A result of 0 counts as failure too, since the loop would otherwise make no progress.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace bench
