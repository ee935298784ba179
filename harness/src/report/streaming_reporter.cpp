// Writing a streaming report: the first failed write ends it.
#include "report/streaming_reporter.hpp"

namespace harness::internal {

void StreamingReporter::write(Stream stream, std::string_view text) {
  if (error_ || text.empty()) return;
  // Runs at most once per report: the guard above returns as soon as error_ is set, so a later
  // failure cannot replace the first.
  if (auto written = sink_.write(stream, text); !written) error_ = std::move(written.error());
}

void StreamingReporter::write_listing(std::string_view text) {
  doing_ = "listing tests";
  write(Stream::out, text);
}

void StreamingReporter::report_uncaptured(const TestResult& result) {
  if (!capture_) write(Stream::err, result.report);
}

std::optional<base::Error> StreamingReporter::error() const {
  if (!error_) return std::nullopt;
  // The sink's own operation is replaced by what doing_ holds; its description and code pass
  // through.
  return base::Error{"io error when " + std::string(doing_), error_->description, error_->code};
}

}  // namespace harness::internal
