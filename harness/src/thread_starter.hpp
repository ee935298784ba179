// How the scheduler makes threads, passed in so that the harness's own tests can make it fail.
#pragma once

#include <expected>
#include <functional>
#include <system_error>
#include <thread>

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

}  // namespace harness::internal
