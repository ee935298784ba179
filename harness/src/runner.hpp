// The run operation with its surroundings passed in: the console as a Sink, thread creation
// as a ThreadStarter and the settings as an Environment, so that the harness's own tests can
// drive every path, including the ones that need the system to fail.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include "harness/harness.hpp"
#include "settings.hpp"
#include "sink.hpp"

namespace harness::internal {

class ThreadStarter {
 public:
  ThreadStarter() = default;
  ThreadStarter(const ThreadStarter&) = delete;
  ThreadStarter& operator=(const ThreadStarter&) = delete;
  virtual ~ThreadStarter() = default;

  // Runs the work on a new thread, or gives the system's reason why no thread could be made.
  virtual std::expected<std::thread, std::error_code> start(std::function<void()> work) = 0;
};

// std::thread, with the std::system_error of a failed start turned into its error code.
ThreadStarter& system_thread_starter();

struct RunHooks {
  Sink& sink;
  ThreadStarter& starter;
  // When more than one test may run at once, a test still running this long after its start is
  // announced once.
  std::chrono::milliseconds running_long_after = std::chrono::seconds(60);
};

// Does everything harness::run does except ending the process; returns the exit status, 0 or 101.
int run_main(std::span<const std::string> args, Registry registry, const Environment& environment,
             const RunHooks& hooks);

}  // namespace harness::internal
