// The running test's deadline: reached through the calling thread, as its notes and its capture
// buffer are, so that the code a body calls needs no handle to its test.
#include "harness/deadline.hpp"

#include "execution/deadline_scope.hpp"

namespace harness {
namespace internal {
namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> thread_deadline;

}  // namespace

DeadlineScope::DeadlineScope(std::optional<std::chrono::steady_clock::time_point> deadline)
    : previous_(thread_deadline) {
  thread_deadline = deadline;
}

DeadlineScope::~DeadlineScope() { thread_deadline = previous_; }

std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point start,
                                                     std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::duration room = Clock::time_point::max() - start;
  // Compared in milliseconds, so that a limit too long for the clock's unit is not converted.
  if (limit >= std::chrono::duration_cast<std::chrono::milliseconds>(room)) {
    return Clock::time_point::max();
  }
  return start + limit;
}

}  // namespace internal

std::optional<std::chrono::steady_clock::time_point> test_deadline() {
  return internal::thread_deadline;
}

}  // namespace harness
