// The worker threads of a run: how the scheduler makes them, passed in so that the harness's own
// tests can make it fail, and their names as the operating system sees them. The full test name
// stays in messages; the system gets a shortened one where it limits the length.
// set_current_thread_name and current_thread_name have one implementation file per platform
// (threads_posix.cpp, threads_windows.cpp).
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
