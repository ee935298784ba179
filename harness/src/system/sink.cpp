// The process console as a Sink: one lock around each write, so that the harness's report lines
// and the uncaptured output of test bodies never tear each other apart.
#include <mutex>

#include "system/sink.hpp"

namespace harness::internal {
namespace {

class ConsoleSink final : public Sink {
 public:
  std::expected<void, base::Error> write(Stream stream, std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    return write_console(stream, bytes);
  }

  bool enable_color() override { return enable_color_sequences(Stream::out); }

 private:
  std::mutex mutex_;
};

}  // namespace

Sink& console_sink() {
  static ConsoleSink sink;
  return sink;
}

}  // namespace harness::internal
