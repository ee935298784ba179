// harness::run: the run operation on the process's own console, threads and environment.
#include <cstdlib>

#include "harness/harness.hpp"
#include "run/session.hpp"
#include "system/console.hpp"
#include "system/platform.hpp"

namespace harness {

void run(std::span<const std::string> args, Registry registry, const ProgramInfo& program) {
  // First of all, so that no descriptor the run opens can take a standard one's number.
  internal::open_missing_standard_streams();
  const internal::Environment environment = internal::read_environment();
  const internal::RunHooks hooks{internal::console_sink(), internal::system_thread_starter()};
  int status = 0;
  {
    const internal::ConsoleWritesScope writes;
    status = internal::run_main(args, registry, environment, hooks, program);
  }
  if (status != 0) std::exit(status);
}

void run(int argc, char** argv, Registry registry, const ProgramInfo& program) {
  // Also before the arguments are read; the second call, in the run below, finds all three open.
  internal::open_missing_standard_streams();
  const std::vector<std::string> args = internal::process_arguments(argc, argv);
  run(args, registry, program);
}

}  // namespace harness
