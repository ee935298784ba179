// POSIX: argv as given, getenv, and the processors in the process's affinity mask (which
// honours taskset and container limits), else the online processor count.
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "platform.hpp"

namespace harness::internal {

std::vector<std::string> process_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> environment_variable(const char* name) {
  // The harness reads its settings once, before it starts any thread.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

unsigned processor_count() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0U;
}

}  // namespace harness::internal
