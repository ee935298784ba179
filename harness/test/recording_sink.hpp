// A Sink for in-process runs of the harness: it keeps what the run writes, and fails the writes
// a test asks it to fail.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "system/sink.hpp"

namespace harness::test {

class RecordingSink final : public harness::internal::Sink {
 public:
  using Stream = harness::internal::Stream;

  std::expected<void, base::Error> write(Stream stream,
                                                      std::string_view bytes) override {
    hold_if_asked(bytes);
    const std::lock_guard lock(mutex_);
    const bool fail = stream == Stream::out &&
                      (fail_all_out_ || (fail_containing_ &&
                                         bytes.find(*fail_containing_) != std::string_view::npos));
    if (fail) {
      return std::unexpected(
          base::Error{"write to standard output", "No space left on device"});
    }
    (stream == Stream::out ? out_ : err_).append(bytes);
    return {};
  }

  bool enable_color() override { return color_works_; }

  // Every later write to standard output fails.
  void fail_all_out() { fail_all_out_ = true; }
  // Every later write to standard output that contains the text fails.
  void fail_writes_containing(std::string text) { fail_containing_ = std::move(text); }
  void set_color_works(bool works) { color_works_ = works; }

  // The first later write that contains the text waits, before it writes anything, until
  // release() is called: a console whose reader is slow.
  void hold_write_containing(std::string text) {
    const std::lock_guard lock(gate_mutex_);
    hold_containing_ = std::move(text);
  }
  // Waits until a write is being held, for at most the time given.
  bool wait_until_held(std::chrono::milliseconds at_most) {
    std::unique_lock lock(gate_mutex_);
    return gate_changed_.wait_for(lock, at_most, [&] { return holding_; });
  }
  void release() {
    const std::lock_guard lock(gate_mutex_);
    hold_containing_.reset();
    holding_ = false;
    gate_changed_.notify_all();
  }

  std::string out() const {
    const std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err() const {
    const std::lock_guard lock(mutex_);
    return err_;
  }

  // Waits until standard output holds the text, for at most the time given; a test that needs
  // to see something happen uses this instead of a fixed sleep.
  bool wait_for_out(std::string_view text, std::chrono::milliseconds at_most) const {
    const auto deadline = std::chrono::steady_clock::now() + at_most;
    while (std::chrono::steady_clock::now() < deadline) {
      if (out().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out().find(text) != std::string::npos;
  }

 private:
  void hold_if_asked(std::string_view bytes) {
    std::unique_lock lock(gate_mutex_);
    if (!hold_containing_ || bytes.find(*hold_containing_) == std::string_view::npos) return;
    holding_ = true;
    gate_changed_.notify_all();
    gate_changed_.wait(lock, [&] { return !hold_containing_; });
  }

  std::mutex gate_mutex_;
  std::condition_variable gate_changed_;
  std::optional<std::string> hold_containing_;
  bool holding_ = false;

  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
  bool fail_all_out_ = false;
  std::optional<std::string> fail_containing_;
  bool color_works_ = true;
};

}  // namespace harness::test

