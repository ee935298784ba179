// The channel from the worker threads to the harness's thread: finished tests in the order in
// which they finished, and the notices that running tests told, each before its test's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "execution/result.hpp"

namespace harness::internal {

struct FinishedTest {
  std::size_t selection_index = 0;
  TestResult result;
};

struct TestNotice {
  std::size_t selection_index = 0;
  std::string text;
};

using QueueItem = std::variant<FinishedTest, TestNotice>;

class ResultQueue {
 public:
  void push(QueueItem item) {
    {
      const std::lock_guard lock(mutex_);
      finished_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  bool empty() {
    const std::lock_guard lock(mutex_);
    return finished_.empty();
  }

  QueueItem pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !finished_.empty(); });
    return take();
  }

  // The next item, or nothing when none came before the deadline.
  std::optional<QueueItem> pop_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !finished_.empty(); })) return std::nullopt;
    return take();
  }

 private:
  QueueItem take() {
    QueueItem finished = std::move(finished_.front());
    finished_.pop_front();
    return finished;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<QueueItem> finished_;
};

}  // namespace harness::internal
