// POSIX console: write(2) on descriptors 1 and 2, retried on EINTR and short writes; isatty(3).
// A reader that has gone away is a failed write (EPIPE) like any other, not SIGPIPE.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "base/eintr.hpp"
#include "system/console.hpp"

namespace harness::internal {
namespace {

int descriptor(Stream stream) { return stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO; }

const char* stream_name(Stream stream) {
  return stream == Stream::out ? "write to standard output" : "write to standard error";
}

// SIGPIPE blocked in the calling thread while it lives, so that a write to a pipe without a reader
// fails with EPIPE and the report can say so, instead of the signal ending the process before it
// can. Only this thread's mask changes: the disposition, which started programs inherit, stays.
// A thread that blocks SIGPIPE itself keeps its mask untouched, and only there can a SIGPIPE of
// its own be pending already; so the common case costs one mask change each way and no more.
class PipeSignalBlocked {
 public:
  PipeSignalBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    blocked_before_ = sigismember(&previous_, SIGPIPE) == 1;
    if (blocked_before_) {
      sigset_t pending;
      was_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
  }
  PipeSignalBlocked(const PipeSignalBlocked&) = delete;
  PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;
  ~PipeSignalBlocked() {
    if (!blocked_before_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

  // Takes back the SIGPIPE that a failed write raised, so that unblocking does not deliver it.
  void discard_raised() {
    if (was_pending_) return;
    const timespec no_wait{};
    static_cast<void>(
        base::retry_on_eintr([&] { return ::sigtimedwait(&pipe_, nullptr, &no_wait); }));
  }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool blocked_before_ = false;
  bool was_pending_ = false;
};

}  // namespace

std::expected<void, base::Error> write_console(Stream stream, std::string_view bytes) {
  const int fd = descriptor(stream);
  PipeSignalBlocked blocked;
  while (!bytes.empty()) {
    const ssize_t written =
        base::retry_on_eintr([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) {
      const int error = errno;
      if (error == EPIPE) blocked.discard_raised();
      return std::unexpected(base::system_error(stream_name(stream), error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

bool is_terminal(Stream stream) { return ::isatty(descriptor(stream)) == 1; }

bool enable_color_sequences(Stream /*stream*/) { return true; }

}  // namespace harness::internal
