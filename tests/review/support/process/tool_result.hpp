// The result of one run of a tool, and its standard output as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/process/bytes.hpp"

namespace review {

// How run_tool stopped a run at its deadline instead of at its end.
enum class DeadlineStop : std::uint8_t {
  tool_ended,        // the tool was still running, and was ended
  output_left_open,  // the tool had ended, but a process that it started held its output open
};

// The byte strings are not called stdout and stderr because those are macros of <cstdio>, which
// on Windows expand to function calls.
struct ToolRun {
  // Absent when the tool ended without one (on POSIX, ended by a signal). On Windows always
  // present: the unsigned 32-bit code taken bit for bit as signed.
  std::optional<std::int32_t> exit_code;
  Bytes stdout_bytes;  // everything the tool wrote to its standard output, unchanged
  Bytes stderr_bytes;  // everything the tool wrote to its standard error, unchanged
  // The signal that ended the tool, where the system reports one (POSIX); never set on Windows.
  std::optional<int> termination_signal;
  // Set when the run met its deadline before the tool and its output had ended: the streams then
  // hold what had arrived by then.
  std::optional<DeadlineStop> stopped_at_deadline;
};

// The standard output decoded as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string stdout_text(const ToolRun& run);

}  // namespace review
