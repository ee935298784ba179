// POSIX console: write(2) on descriptors 1 and 2, retried on EINTR and short writes; isatty(3).
// A reader that has gone away is a failed write (EPIPE) like any other, not SIGPIPE.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "base/eintr.hpp"
#include "system/console.hpp"
#include "system/signal_mask_posix.hpp"

namespace harness::internal {

struct ConsoleWritesScope::State {
  // The thread's mask before the harness's scopes: when the outermost one began.
  sigset_t before{};
  // SIGPIPE was not blocked then, and that scope blocked it.
  bool blocked_by_scope = false;
  bool blocked_here = false;  // the scope that blocked it is this one
  State* enclosing = nullptr;
};

namespace {

// The innermost scope living on the calling thread.
thread_local ConsoleWritesScope::State* thread_scope = nullptr;

sigset_t pipe_signal_set() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  return pipe;
}

bool pipe_signal_pending() {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Takes back the SIGPIPE that a failed write raised, so that unblocking does not deliver it.
void discard_pipe_signal() {
  const sigset_t pipe = pipe_signal_set();
  const timespec no_wait{};
  static_cast<void>(base::retry_on_eintr([&] { return ::sigtimedwait(&pipe, nullptr, &no_wait); }));
}

int descriptor(Stream stream) { return stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO; }

const char* stream_name(Stream stream) {
  return stream == Stream::out ? "write to standard output" : "write to standard error";
}

// SIGPIPE blocked in the calling thread for one write, so that a write to a pipe without a
// reader fails with EPIPE and the report can say so, instead of the signal ending the process
// before it can. Only this thread's mask changes: the disposition, which started programs
// inherit, stays. Where the thread has SIGPIPE blocked already (by itself, or by a scope) the mask
// is left alone, and a SIGPIPE raised by the write is taken back only when none was pending
// before it: one of the thread's own stays where it was. A scope that blocked SIGPIPE itself has
// nothing of the thread's own to keep (a standard signal does not queue, so one sent to the
// thread from outside while its scope lives may be taken back with the write's).
class PipeSignalBlocked {
 public:
  PipeSignalBlocked() {
    const ConsoleWritesScope::State* scope = thread_scope;
    if (scope != nullptr && scope->blocked_by_scope) return;
    // A scope that did not block SIGPIPE lives only where the thread had blocked it itself.
    bool blocked_before = scope != nullptr;
    if (!blocked_before) {
      const sigset_t pipe = pipe_signal_set();
      ::pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
      blocked_before = sigismember(&previous_, SIGPIPE) == 1;
      restore_ = !blocked_before;
    }
    if (blocked_before) was_pending_ = pipe_signal_pending();
  }
  PipeSignalBlocked(const PipeSignalBlocked&) = delete;
  PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;
  ~PipeSignalBlocked() {
    if (restore_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

  void discard_raised() const {
    if (!was_pending_) discard_pipe_signal();
  }

 private:
  sigset_t previous_{};
  bool restore_ = false;
  bool was_pending_ = false;
};

}  // namespace

ConsoleWritesScope::ConsoleWritesScope() : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.enclosing = thread_scope;
  if (state.enclosing != nullptr && state.enclosing->blocked_by_scope) {
    state.before = state.enclosing->before;
    state.blocked_by_scope = true;
  } else {
    const sigset_t pipe = pipe_signal_set();
    if (::pthread_sigmask(SIG_BLOCK, &pipe, &state.before) != 0) {
      state_.reset();  // nothing changed: the writes go on blocking SIGPIPE themselves
      return;
    }
    state.blocked_by_scope = sigismember(&state.before, SIGPIPE) == 0;
    state.blocked_here = state.blocked_by_scope;
  }
  thread_scope = &state;
}

ConsoleWritesScope::~ConsoleWritesScope() {
  if (state_ == nullptr) return;
  thread_scope = state_->enclosing;
  // Only SIGPIPE goes back: what else the thread changed meanwhile is its own.
  if (state_->blocked_here) {
    const sigset_t pipe = pipe_signal_set();
    ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
  }
}

const sigset_t* mask_before_console_scope() {
  const ConsoleWritesScope::State* scope = thread_scope;
  return scope != nullptr && scope->blocked_by_scope ? &scope->before : nullptr;
}

std::expected<void, base::Error> write_console(Stream stream, std::string_view bytes) {
  const int fd = descriptor(stream);
  const PipeSignalBlocked blocked;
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
