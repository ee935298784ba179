// The result of one run of a tool, and its standard output as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/process/bytes.hpp"

namespace review {

// How run_tool stopped a run at its deadline instead of at its end.
enum class DeadlineStop : std::uint8_t {
  tool_ended,        // the tool was still running, and was ended
  output_left_open,  // the tool had ended, but a process that it started held its output open
};

// A process of the tool's group (POSIX) as the run saw it: its id and the name the system gives it.
struct ToolMember {
  std::int64_t pid = 0;
  std::string name;  // empty where the system does not tell
};

// A process of the tool's group found stopped by a signal (POSIX): the tool itself or one that it
// started.
struct ToolStop {
  ToolMember process;
  std::string signal;  // "SIGSTOP", "SIGTSTP", "SIGTTIN" or "SIGTTOU"
  // Stopped for touching the terminal from the background (SIGTTIN, SIGTTOU): the tool's group is
  // never the terminal's foreground group, so it could never go on, and the run ended it.
  bool by_terminal = false;
};

// A signal that the tool, or a process that it started, sent to this program (POSIX): the run
// ended the tool for it instead of taking it as an interruption.
struct SignalFromTool {
  std::int64_t sender = 0;
  std::string signal;  // "SIGTERM", ...
};

// What the tool left running in its group (Windows: its job) once it had ended, which the run then
// ended.
struct LeftRunning {
  // What was left, where the system lists it (POSIX: from /proc; Windows: ids only); none where
  // it cannot.
  std::optional<std::vector<ToolMember>> processes;
  bool forced = false;  // something did not end when asked, and was killed after the grace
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
  // The first stop of a process of the tool's group that the run saw, if one stopped; for a stop
  // by the terminal, the one for which the run ended the tool.
  std::optional<ToolStop> stop;
  // Set when the run ended the tool because it signalled this program.
  std::optional<SignalFromTool> signalled_program;
  // Set when the tool had ended and something that it started still ran in its group.
  std::optional<LeftRunning> left_running;
};

// Captured bytes as text that the checks read. Output that is valid UTF-8 is the text as it
// stands, so it is not copied: the text is a view of the run's bytes (the run must then outlive
// it) or holds them itself when it was made from a run given up to it. Other output is decoded
// once into memory of the text's own.
class CapturedText {
 public:
  CapturedText() = default;
  // The valid UTF-8 `text`, owned by someone who keeps it for as long as this lives.
  explicit CapturedText(std::string_view text) noexcept : text_(text) {}
  // Valid UTF-8, held from now on by the text.
  explicit CapturedText(Bytes text) noexcept : owned_(std::move(text)), text_(owned_.view()) {}

  std::string_view view() const noexcept { return text_; }
  operator std::string_view() const noexcept { return text_; }
  const char* data() const noexcept { return text_.data(); }
  std::size_t size() const noexcept { return text_.size(); }
  bool empty() const noexcept { return text_.empty(); }
  bool contains(std::string_view part) const noexcept { return text_.contains(part); }

  // The text's bytes, to be changed by a reader that works in place (json::parse_in_place). A
  // text that is a view of a run's bytes copies them into memory of its own first.
  std::span<char> writable();

  friend bool operator==(const CapturedText& a, std::string_view b) noexcept {
    return a.text_ == b;
  }

 private:
  Bytes owned_;
  std::string_view text_;
};

// The standard output decoded as UTF-8, each ill-formed sequence replaced by U+FFFD. The first
// form shares valid output with `run`; the second takes it over.
CapturedText stdout_text(const ToolRun& run);
CapturedText stdout_text(ToolRun&& run);

// Whether the standard output, decoded as stdout_text decodes it, contains each of `parts` (the
// answers in their order). Valid output is searched as it stands; output with ill-formed bytes is
// decoded once, a window at a time, each window searched for the parts not yet found as it is
// made, so that its decoding (up to three times the output) never exists whole.
std::vector<bool> stdout_contains_each(const ToolRun& run,
                                       std::span<const std::string_view> parts);

// The same over any bytes, with the decoding of their ill-formed part made in `pieces` (1 to 4)
// at once, each on a thread of its own; stdout_contains_each makes it in pieces from 16 MiB on.
// Given here for its tests.
std::vector<bool> decoding_contains_each(std::string_view bytes,
                                         std::span<const std::string_view> parts, unsigned pieces);

// The most output that one window of stdout_contains_each's decoding takes in (its decoding, up to
// three times as long, stays in the processor's caches); given here for its tests.
inline constexpr std::size_t stdout_search_window = std::size_t{64} << 10;

// How many of the bytes, from the first, are well-formed UTF-8 (base::utf8_valid_prefix), found
// with the bytes cut into `pieces` at character boundaries, each checked on a thread of its own.
// stdout_text uses it for large output; given here for its tests.
std::size_t utf8_valid_prefix_in_pieces(std::string_view bytes, unsigned pieces);

}  // namespace review
