// The tool's transcript: what a failed test case shows of the tool's run, so that the failure can
// be understood, and the run repeated by hand, from the report alone. Plain text that holds no
// control character but line feed and tab, whatever the tool printed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "support/process/tool_run.hpp"

namespace review {

// How a command line is written so that a user of the platform can paste it.
enum class CommandStyle {
  posix_shell,  // each word quoted for sh, bash or zsh
  windows,      // the command line the child receives, as cmd.exe takes it
};

// The style of the platform this program is built for.
inline constexpr CommandStyle native_command_style =
    std::filesystem::path::preferred_separator == '\\' ? CommandStyle::windows
                                                       : CommandStyle::posix_shell;

// A stream longer than both parts together is cut to its first and last bytes of these sizes
// (less where a part would end or begin inside a UTF-8 sequence, which then goes with the bytes
// left out). Fixed: the program has no configuration of its own.
inline constexpr std::size_t transcript_head_bytes = 4096;
inline constexpr std::size_t transcript_tail_bytes = 4096;

// What was started: the program, its arguments (UTF-8) and the working directory.
struct ToolCommand {
  std::filesystem::path program;
  std::span<const std::string> arguments;
  std::filesystem::path working_directory;
};

// "command line: ..." and "working directory: ...", each on a line of its own: all there is to
// show of a tool that could not be started.
std::string start_transcript(CommandStyle style, const ToolCommand& start);

// The start, then the exit code ("exit code: N", or "no exit code" with the signal where the
// system reported one), for a run stopped at its deadline a line that says so, then standard
// output and standard error with their byte counts, each decoded as stdout_text decodes, every
// line after "| ", long ones cut in the middle.
std::string run_transcript(CommandStyle style, const ToolCommand& start, const ToolRun& run);

// What the run says of a stop, of a signal from the tool and of what the tool left running, each
// one line without its line feed, the process names from outside with their controls escaped:
// the notice of a stop that the run waits out, the failure of a stop by the terminal and of a
// signal from the tool (which ended the tool), and what the tool left, for its notice and its
// transcript.
std::string stop_notice(const ToolStop& stop);
std::string terminal_stop_failure(const ToolStop& stop);
std::string signal_failure(const SignalFromTool& signal);
std::string left_running_line(const LeftRunning& left);

}  // namespace review
