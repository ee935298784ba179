// The platform-free part of the worker threads: a Thread over std::thread (which the harness's own
// tests start), joining and destroying one, and shortening a name to the system's limit.
#include "system/threads.hpp"

#include <exception>
#include <utility>

#include "base/utf8.hpp"

namespace harness::internal {
namespace {

class StandardThread final : public Thread::Running {
 public:
  explicit StandardThread(std::thread thread) : thread_(std::move(thread)) {}
  void join() override { thread_.join(); }

 private:
  std::thread thread_;
};

}  // namespace

Thread::Thread(std::thread thread)
    : running_(std::make_unique<StandardThread>(std::move(thread))) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (joinable()) std::terminate();
  running_ = std::move(other.running_);
  return *this;
}

Thread::~Thread() {
  if (joinable()) std::terminate();
}

void Thread::join() {
  running_->join();
  running_.reset();
}

std::string shorten_thread_name(std::string_view name, std::size_t limit) {
  if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
  return std::string(base::utf8_prefix(name, limit));
}

}  // namespace harness::internal
