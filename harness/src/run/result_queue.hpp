// The channel from the worker threads to the harness's thread: which tests finished, in the order
// in which they finished. A test's result itself stays where its thread wrote it (the scheduler's
// slot of the test), so that a test's thread allocates nothing to hand it over: a thread that
// never allocates also skips the allocator's set-up and tear-down of a thread's own cache.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace harness::internal {

class ResultQueue {
 public:
  // Room for every push of a run, made before any thread pushes: each test ends at most once.
  explicit ResultQueue(std::size_t capacity) { finished_.reserve(capacity); }

  // What the finishing thread wrote before this call is the harness's thread's once it pops.
  void push(std::size_t selection_index) {
    {
      const std::lock_guard lock(mutex_);
      finished_.push_back(selection_index);
    }
    ready_.notify_one();
  }

  bool empty() {
    const std::lock_guard lock(mutex_);
    return next_ == finished_.size();
  }

  std::size_t pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return next_ != finished_.size(); });
    return finished_[next_++];
  }

  // The next finished test, or nothing when none finished before the deadline.
  std::optional<std::size_t> pop_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return next_ != finished_.size(); })) {
      return std::nullopt;
    }
    return finished_[next_++];
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::size_t> finished_;
  std::size_t next_ = 0;  // the first not yet popped
};

}  // namespace harness::internal
