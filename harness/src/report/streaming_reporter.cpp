// Writing a streaming report: the first failed write ends it.
#include "report/streaming_reporter.hpp"

namespace harness::internal {

void StreamingReporter::write(Stream stream, std::string_view text) {
  if (error_ || text.empty()) return;
  if (auto written = sink_.write(stream, text); !written) error_ = std::move(written.error());
}

void StreamingReporter::write_listing(std::string_view text) {
  doing_ = "listing tests";
  write(Stream::out, text);
}

void StreamingReporter::report_uncaptured(const TestResult& result) {
  if (!capture_) write(Stream::err, failure_report(result));
}

std::optional<std::string> StreamingReporter::error_line() const {
  if (!error_) return std::nullopt;
  return "error: io error when " + std::string(doing_) + ": " + error_->description;
}

}  // namespace harness::internal
