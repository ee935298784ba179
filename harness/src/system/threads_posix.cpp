// POSIX threads through pthread_create, so that a thread can start with a signal mask other than
// its starter's (pthread_attr_setsigmask_np), and their names through pthread_setname_np; Linux
// keeps 15 bytes of a name plus the terminating NUL.
#include <pthread.h>
#include <signal.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "system/signal_mask_posix.hpp"
#include "system/threads.hpp"

namespace harness::internal {
namespace {

class PosixThread final : public Thread::Running {
 public:
  explicit PosixThread(pthread_t thread) : thread_(thread) {}
  void join() override { ::pthread_join(thread_, nullptr); }

 private:
  pthread_t thread_;
};

// As with std::thread, an exception that leaves the work ends the process.
void* run_work(void* argument) noexcept {
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  (*work)();
  return nullptr;
}

class Attributes {
 public:
  Attributes() : made_(::pthread_attr_init(&attributes_)) {}
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() {
    if (made_ == 0) ::pthread_attr_destroy(&attributes_);
  }
  int made() const { return made_; }
  pthread_attr_t* get() { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
  int made_;
};

// The attributes that start a thread with a given mask (or with the starter's, for none). Made
// once and kept while the mask stays the same, which is the whole of a run: setting a mask
// allocates the attributes' extension, which would cost every start as much again as the rest of
// the harness's own work for a test.
class CachedAttributes {
 public:
  // The attributes for the mask; an error when they cannot be made.
  std::expected<pthread_attr_t*, std::error_code> for_mask(const sigset_t* mask) {
    if (!attributes_ || has_mask_ != (mask != nullptr) ||
        (mask != nullptr && std::memcmp(&mask_, mask, sizeof(sigset_t)) != 0)) {
      attributes_.reset();
      auto made = std::make_unique<Attributes>();
      if (made->made() != 0) {
        return std::unexpected(std::error_code(made->made(), std::generic_category()));
      }
      if (mask != nullptr) {
        if (const int failed = ::pthread_attr_setsigmask_np(made->get(), mask); failed != 0) {
          return std::unexpected(std::error_code(failed, std::generic_category()));
        }
        mask_ = *mask;
      }
      has_mask_ = mask != nullptr;
      attributes_ = std::move(made);
    }
    return attributes_->get();
  }

 private:
  std::unique_ptr<Attributes> attributes_;
  bool has_mask_ = false;
  sigset_t mask_{};
};

class SystemThreadStarter final : public ThreadStarter {
 public:
  std::expected<Thread, std::error_code> start(std::function<void()> work) override {
    // One starter serves the process: the lock keeps the kept attributes to one caller at a time.
    const std::lock_guard lock(mutex_);
    const auto attributes = attributes_.for_mask(mask_before_console_scope());
    if (!attributes) return std::unexpected(attributes.error());
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    pthread_t thread{};
    if (const int failed = ::pthread_create(&thread, *attributes, run_work, owned.get());
        failed != 0) {
      return std::unexpected(std::error_code(failed, std::generic_category()));
    }
    static_cast<void>(owned.release());  // the thread's now
    return Thread(std::make_unique<PosixThread>(thread));
  }

 private:
  std::mutex mutex_;
  CachedAttributes attributes_;
};

}  // namespace

ThreadStarter& system_thread_starter() {
  static SystemThreadStarter starter;
  return starter;
}

std::size_t thread_name_limit() { return 15; }

void set_current_thread_name(std::string_view name) {
  const std::string short_name = shorten_thread_name(name, thread_name_limit());
  if (short_name.empty()) return;
  ::pthread_setname_np(::pthread_self(), short_name.c_str());
}

std::optional<std::string> current_thread_name() {
  std::array<char, 64> buffer{};
  if (::pthread_getname_np(::pthread_self(), buffer.data(), buffer.size()) != 0) {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

}  // namespace harness::internal
