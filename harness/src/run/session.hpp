// The session: what one call of harness::run does, from the command line to the exit status,
// with its surroundings passed in: the console as a Sink, thread creation as a ThreadStarter and
// the settings as an Environment, so that the harness's own tests can drive every path,
// including the ones that need the system to fail.
#pragma once

#include <chrono>
#include <span>
#include <string>

#include "harness/harness.hpp"
#include "options/settings.hpp"
#include "system/sink.hpp"
#include "system/threads.hpp"

namespace harness::internal {

struct RunHooks {
  Sink& sink;
  ThreadStarter& starter;
  // When more than one test may run at once, a test still running this long after its start is
  // announced once.
  std::chrono::milliseconds running_long_after = std::chrono::seconds(60);
};

// Reads the command line and the settings, then prints the usage text, lists the selected tests
// or runs them with the reporters that the options ask for. Does everything harness::run does
// except ending the process; returns the exit status, 0 or 101.
int run_main(std::span<const std::string> args, Registry registry, const Environment& environment,
             const RunHooks& hooks, const ProgramInfo& program = {});

}  // namespace harness::internal
