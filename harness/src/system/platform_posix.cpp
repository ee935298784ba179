// POSIX: the null device on closed standard descriptors, argv as given, and the
// processors in the process's affinity mask (which honours taskset and container limits), else
// the online processor count.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>

#include "base/eintr.hpp"
#include "system/platform.hpp"

namespace harness::internal {

void open_missing_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Not close-on-exec: these are the standard descriptors, which the program's children may
    // inherit as any others. The lower ones are open by now, so open gives this very number.
    const int flags = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    const int opened = base::retry_on_eintr(
        [&] { return ::open("/dev/null", flags); });  // NOLINT(android-cloexec-open)
    if (opened < 0) return;  // no null device: the program goes on as it was started
    if (opened != fd) {
      // Only if something opened a descriptor at the same time; put the device where it belongs.
      static_cast<void>(base::retry_on_eintr([&] { return ::dup2(opened, fd); }));
      ::close(opened);
    }
  }
}

std::vector<std::string> process_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  return args;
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

const char native_path_separator = '/';

}  // namespace harness::internal
