// The worker threads of a run: how the scheduler makes them, passed in so that the harness's own
// tests can make it fail, and their names as the operating system sees them. The full test name
// stays in messages; the system gets a shortened one where it limits the length.
// system_thread_starter, set_current_thread_name and current_thread_name have one implementation
// file per platform (threads_posix.cpp, threads_windows.cpp).
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace harness::internal {

// A started thread, to be joined before it is destroyed (as with std::thread, destroying one that
// was not joined ends the process).
class Thread {
 public:
  // How a starter's thread is joined.
  class Running {
   public:
    Running() = default;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    virtual ~Running() = default;
    virtual void join() = 0;
  };

  Thread() = default;
  explicit Thread(std::thread thread);
  explicit Thread(std::unique_ptr<Running> running) : running_(std::move(running)) {}
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&& other) noexcept;
  ~Thread();

  bool joinable() const { return running_ != nullptr; }
  // Waits for the thread's end.
  void join();

 private:
  std::unique_ptr<Running> running_;
};

class ThreadStarter {
 public:
  ThreadStarter() = default;
  ThreadStarter(const ThreadStarter&) = delete;
  ThreadStarter& operator=(const ThreadStarter&) = delete;
  virtual ~ThreadStarter() = default;

  // Runs the work on a new thread, or gives the system's reason why no thread could be made.
  virtual std::expected<Thread, std::error_code> start(std::function<void()> work) = 0;
};

// The system's threads. A thread started from one on which a ConsoleWritesScope lives
// (system/console.hpp) starts with the signal mask that its starter had before the scope, so that
// the scope's change is the harness's own and no test sees it.
ThreadStarter& system_thread_starter();

// The longest name, in bytes, that the system keeps for a thread (no limit: SIZE_MAX).
std::size_t thread_name_limit();

// The name cut to at most limit bytes without splitting a UTF-8 character; an embedded NUL
// ends it, since the system takes a C string.
std::string shorten_thread_name(std::string_view name, std::size_t limit);

// Names the calling thread, shortened to the system's limit. Best effort: a system that refuses
// the name leaves the thread unnamed, which changes nothing else.
void set_current_thread_name(std::string_view name);

// The calling thread's name as the system reports it.
std::optional<std::string> current_thread_name();

}  // namespace harness::internal
