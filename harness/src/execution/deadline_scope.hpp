// Per-thread deadline of the running test: while a scope lives, harness::test_deadline on the
// calling thread gives the moment it was made with.
#pragma once

#include <chrono>
#include <optional>

namespace harness::internal {

class DeadlineScope {
 public:
  explicit DeadlineScope(std::optional<std::chrono::steady_clock::time_point> deadline);
  DeadlineScope(const DeadlineScope&) = delete;
  DeadlineScope& operator=(const DeadlineScope&) = delete;
  ~DeadlineScope();

 private:
  std::optional<std::chrono::steady_clock::time_point> previous_;
};

// The start plus the limit, or the clock's last moment where the sum would not fit in it: a limit
// may be as long as the setting's longest (about 292 years).
std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point start,
                                                     std::chrono::milliseconds limit);

}  // namespace harness::internal
