// The channel from the worker threads to the harness's thread: which tests finished, in the order
// in which they finished, and what running tests told (harness::notice). A test's result itself
// stays where its thread wrote it (the scheduler's slot of the test), so that a test's thread
// allocates nothing to hand it over: a thread that never allocates also skips the allocator's
// set-up and tear-down of a thread's own cache. Only a notice, which is rare, is carried whole.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace harness::internal {

struct TestNotice {
  std::size_t selection_index = 0;
  std::string text;
};

// A finished test's selection index, or a notice.
using QueueItem = std::variant<std::size_t, TestNotice>;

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

  // A test's notices are pushed before its end and taken before any end, so each comes first.
  void push(TestNotice notice) {
    {
      const std::lock_guard lock(mutex_);
      notices_.push_back(std::move(notice));
    }
    ready_.notify_one();
  }

  bool empty() {
    const std::lock_guard lock(mutex_);
    return !has_item();
  }

  QueueItem pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return has_item(); });
    return take();
  }

  // The next item, or nothing when none came before the deadline.
  std::optional<QueueItem> pop_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return has_item(); })) return std::nullopt;
    return take();
  }

 private:
  bool has_item() const { return !notices_.empty() || next_ != finished_.size(); }

  QueueItem take() {
    if (!notices_.empty()) {
      TestNotice notice = std::move(notices_.front());
      notices_.pop_front();
      return notice;
    }
    return finished_[next_++];
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::size_t> finished_;
  std::size_t next_ = 0;  // the first not yet popped
  std::deque<TestNotice> notices_;
};

}  // namespace harness::internal
