// A start line for a test's threads: each arrives and waits until all have arrived, so that they
// enter the code under test together. It is a mutex and a condition variable rather than
// std::latch: libstdc++ 12 builds std::latch on its atomic wait, which can lose a wake-up where
// there is no futex (mingw-w64, under Wine), and a thread then waits for ever.
#pragma once

#include <condition_variable>
#include <mutex>

namespace testkit {

class StartLine {
 public:
  explicit StartLine(int threads) : waiting_for_(threads) {}
  StartLine(const StartLine&) = delete;
  StartLine& operator=(const StartLine&) = delete;

  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--waiting_for_ <= 0) {
      all_arrived_.notify_all();
      return;
    }
    all_arrived_.wait(lock, [this] { return waiting_for_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_arrived_;
  int waiting_for_;
};

}  // namespace testkit
