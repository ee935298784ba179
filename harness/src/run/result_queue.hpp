// The channel from the worker threads to the harness's thread: finished tests in the order in
// which they finished.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "execution/result.hpp"

namespace harness::internal {

struct FinishedTest {
  std::size_t selection_index = 0;
  TestResult result;
};

class ResultQueue {
 public:
  void push(FinishedTest finished) {
    {
      const std::lock_guard lock(mutex_);
      finished_.push_back(std::move(finished));
    }
    ready_.notify_one();
  }

  bool empty() {
    const std::lock_guard lock(mutex_);
    return finished_.empty();
  }

  FinishedTest pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !finished_.empty(); });
    return take();
  }

  // The next finished test, or nothing when none finished before the deadline.
  std::optional<FinishedTest> pop_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !finished_.empty(); })) return std::nullopt;
    return take();
  }

 private:
  FinishedTest take() {
    FinishedTest finished = std::move(finished_.front());
    finished_.pop_front();
    return finished;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<FinishedTest> finished_;
};

}  // namespace harness::internal
