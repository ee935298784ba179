// Where the harness's console output goes: the process console in a real run, a recording
// double in the harness's own tests.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "system/console.hpp"

namespace harness::internal {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;

  // Writes all of the bytes or fails. May be called from several threads at once.
  virtual std::expected<void, base::Error> write(Stream stream, std::string_view bytes) = 0;

  // Prepares standard output for colour escape sequences; false when it cannot take them.
  virtual bool enable_color() = 0;
};

// The process console. Writes from different threads never interleave within one call.
Sink& console_sink();

// One line to standard error, the line break added. Standard error is the last place to say
// anything; when it fails too, the exit status remains.
inline void write_error_line(Sink& sink, std::string line) {
  line += '\n';
  (void)sink.write(Stream::err, line);
}

// The line for standard error that says what failed and why: "error: OPERATION: DESCRIPTION".
inline void write_error(Sink& sink, const base::Error& error) {
  write_error_line(sink, "error: " + error.message());
}

}  // namespace harness::internal
