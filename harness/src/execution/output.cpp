// The output facility of test bodies: the running test's capture buffer when there is one,
// otherwise the sink of the run in progress (the process console outside a run).
#include "harness/output.hpp"

#include <atomic>
#include <mutex>

#include "execution/capture.hpp"

namespace harness {
namespace internal {
namespace {

thread_local std::string* thread_capture = nullptr;

std::atomic<Sink*> current_sink{nullptr};

std::mutex error_mutex;
std::optional<base::Error> first_output_error;

void print(Stream stream, std::string_view text) {
  if (thread_capture != nullptr) {
    thread_capture->append(text);
    return;
  }
  Sink* sink = current_sink.load(std::memory_order_acquire);
  if (sink == nullptr) sink = &console_sink();
  if (auto written = sink->write(stream, text); !written) {
    const std::lock_guard lock(error_mutex);
    if (!first_output_error) first_output_error = std::move(written.error());
  }
}

}  // namespace

CaptureScope::CaptureScope(std::string& buffer) : previous_(thread_capture) {
  thread_capture = &buffer;
}

CaptureScope::~CaptureScope() { thread_capture = previous_; }

OutputSinkScope::OutputSinkScope(Sink& sink)
    : previous_(current_sink.exchange(&sink, std::memory_order_acq_rel)) {
  const std::lock_guard lock(error_mutex);
  first_output_error.reset();
}

OutputSinkScope::~OutputSinkScope() { current_sink.store(previous_, std::memory_order_release); }

std::optional<base::Error> OutputSinkScope::first_error() const {
  const std::lock_guard lock(error_mutex);
  return first_output_error;
}

}  // namespace internal

void print_out(std::string_view text) { internal::print(internal::Stream::out, text); }

void print_err(std::string_view text) { internal::print(internal::Stream::err, text); }

}  // namespace harness
