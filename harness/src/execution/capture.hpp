// Per-thread capture of what test bodies print, and the destination of output that is not
// captured. The harness's output facility (harness/output.hpp) is built on these.
#pragma once

#include <optional>
#include <string>

#include "base/error.hpp"
#include "system/sink.hpp"

namespace harness::internal {

// While it lives, everything the calling thread prints through the output facility is appended
// to the buffer. Scopes nest; the destructor restores the previous state.
class CaptureScope {
 public:
  explicit CaptureScope(std::string& buffer);
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;
  ~CaptureScope();

 private:
  std::string* previous_;
};

// Makes uncaptured output go to the sink until the scope ends (the process console otherwise).
// Write failures of uncaptured output are kept, the first one only, for the run to report.
class OutputSinkScope {
 public:
  explicit OutputSinkScope(Sink& sink);
  OutputSinkScope(const OutputSinkScope&) = delete;
  OutputSinkScope& operator=(const OutputSinkScope&) = delete;
  ~OutputSinkScope();

  // The first failed write of uncaptured output while the scope lived, if any.
  std::optional<base::Error> first_error() const;

 private:
  Sink* previous_;
};

}  // namespace harness::internal
