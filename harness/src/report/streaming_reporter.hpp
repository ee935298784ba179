// The base of the reports that write each event as it comes (the console report, the JSON
// stream): it owns the sink, keeps the first failed write and drops everything after it, so that
// the run can end with that error, and it sends a failure to standard error when capture is off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "report/reporter.hpp"
#include "system/sink.hpp"

namespace harness::internal {

class StreamingReporter : public Reporter {
 public:
  std::optional<base::Error> error() const final;

 protected:
  // Without `capture` a test's failure report goes to standard error as the test ends.
  StreamingReporter(Sink& sink, bool capture) : sink_(sink), capture_(capture) {}

  void write(Stream stream, std::string_view text);
  // The whole listing in one write; its failure says that it was the listing that failed.
  void write_listing(std::string_view text);

  bool capture() const { return capture_; }
  // Without capture, the failure message and the notes go to standard error now, after what the
  // test printed straight to the console; with capture, nothing happens here.
  void report_uncaptured(const TestResult& result);

 private:
  Sink& sink_;
  bool capture_;
  std::optional<base::Error> error_;
  std::string_view doing_ = "writing the report";  // for the error
};

}  // namespace harness::internal
