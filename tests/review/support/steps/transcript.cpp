// Formatting of the tool's transcript. Platform-free: the command style is a parameter, so both
// styles are tested on every platform.
#include "support/steps/transcript.hpp"

#include <expected>

#include "base/escape.hpp"
#include "base/utf8.hpp"
#include "base/windows_command_line.hpp"
#include "support/text/path_text.hpp"
#include "support/text/shell_word.hpp"

namespace review {

namespace {

// Text from outside decoded as stdout_text decodes, with its controls made visible so that it can
// never move the cursor, recolour or clear the console; line feed and tab stay for the lines of a
// stream. A backslash stays single, so paths read as they are.
std::string shown(std::string_view bytes) {
  const std::string text = base::decode_utf8_lossy(bytes);
  std::string out;
  out.reserve(text.size());
  base::append_c_escaped(out, text,
                         base::CEscapes{.keep_line_feed_and_tab = true, .escape_c1 = true});
  return out;
}

std::string command_line(CommandStyle style, const ToolCommand& start) {
  const std::string program = path_to_utf8(start.program);
  if (style == CommandStyle::posix_shell) {
    std::string line = posix_shell_word(program);
    for (const std::string& argument : start.arguments) {
      line += ' ';
      line += posix_shell_word(argument);
    }
    return line;
  }
  const std::expected<std::string, base::Error> line =
      base::windows_command_line(program, start.arguments);
  if (!line) return "(none can be formed: " + line.error().description + ")";
  return shown(*line);
}

std::string directory(CommandStyle style, const ToolCommand& start) {
  const std::string path = path_to_utf8(start.working_directory);
  if (style == CommandStyle::posix_shell) return posix_shell_word(path);
  return shown(base::quote_windows_argument(path));
}

std::string count_of_bytes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Where the head ends and the tail begins. A part boundary that falls inside a well-formed UTF-8
// sequence moves so that the whole sequence is left out: each part then decodes exactly as its
// bytes do within the whole stream, and no U+FFFD appears that the tool did not cause.
struct Cut {
  std::size_t head_end;
  std::size_t tail_begin;
};

// The start of the well-formed sequence that `at` falls inside, and its end; {at, at} when `at`
// falls inside none.
Cut sequence_around(std::string_view bytes, std::size_t at) {
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const std::size_t start = at - back;
    const std::size_t length = base::utf8_sequence_length(bytes.substr(start));
    if (length > back) return {start, start + length};
    if (length > 0) break;  // a whole sequence (or ASCII) ends before `at`
  }
  return {at, at};
}

Cut cut_of(std::string_view bytes) {
  return {sequence_around(bytes, transcript_head_bytes).head_end,
          sequence_around(bytes, bytes.size() - transcript_tail_bytes).tail_begin};
}

// Each line of the decoded bytes after "| "; a final line feed ends the last line and opens none.
void append_lines(std::string& out, std::string_view bytes) {
  const std::string text = shown(bytes);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    out += line.empty() ? "|" : "| ";
    out.append(line);
    out += '\n';
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

void append_stream(std::string& out, std::string_view name, std::string_view bytes) {
  out.append(name);
  out += " (" + count_of_bytes(bytes.size());
  if (bytes.size() <= transcript_head_bytes + transcript_tail_bytes) {
    out += bytes.empty() ? ")\n" : "):\n";
    append_lines(out, bytes);
    return;
  }
  const Cut cut = cut_of(bytes);
  out += ", cut in the middle):\n";
  append_lines(out, bytes.substr(0, cut.head_end));
  out += "[... " + count_of_bytes(cut.tail_begin - cut.head_end) + " left out ...]\n";
  append_lines(out, bytes.substr(cut.tail_begin));
}

std::string exit_line(const ToolRun& run) {
  if (run.exit_code) return "exit code: " + std::to_string(*run.exit_code) + "\n";
  if (run.termination_signal) {
    return "no exit code (ended by signal " + std::to_string(*run.termination_signal) + ")\n";
  }
  return "no exit code\n";
}

// What a run stopped at its deadline says after its exit code: why the streams end where they do.
std::string deadline_line(const ToolRun& run) {
  if (!run.stopped_at_deadline) return {};
  switch (*run.stopped_at_deadline) {
    case DeadlineStop::tool_ended:
      return "the tool was ended: it was still running at the test case's end-after limit; its "
             "streams are shown as far as they came\n";
    case DeadlineStop::output_left_open:
      return "the run was stopped at the test case's end-after limit: the tool had ended, but a "
             "process that it started still held its output open; its streams are shown as far "
             "as they came\n";
  }
  return {};
}

std::string process_text(const ToolMember& process) {
  const std::string id = "process " + std::to_string(process.pid);
  return process.name.empty() ? id : shown(process.name) + " (" + id + ")";
}

// What the tool's group did besides writing and ending, each a line of its own.
std::string group_lines(const ToolRun& run) {
  std::string out;
  if (run.stop) {
    out += "the tool's " + process_text(run.stop->process) + " was stopped by " +
           run.stop->signal + (run.stop->by_terminal ? ", and the tool was ended\n" : "\n");
  }
  if (run.signalled_program) {
    out += "the tool sent " + run.signalled_program->signal + " to the review program (from process " +
           std::to_string(run.signalled_program->sender) + "), and was ended\n";
  }
  if (run.left_running) out += left_running_line(*run.left_running) + "\n";
  return out;
}

}  // namespace

std::string stop_notice(const ToolStop& stop) {
  return "its tool's " + process_text(stop.process) + " is stopped by " + stop.signal +
         "; the test waits until it is continued (kill -CONT " + std::to_string(stop.process.pid) +
         ") or ended";
}

std::string terminal_stop_failure(const ToolStop& stop) {
  const std::string_view did = stop.signal == "SIGTTIN"
                                   ? "for reading the terminal"
                                   : "for setting the terminal's modes or writing to it";
  return "the tool was ended: its " + process_text(stop.process) + " was stopped by " +
         stop.signal + " " + std::string(did) +
         " from the background, where it can never go on; the tool needs a terminal, and the "
         "review program gives its tools none: keep the tool off the terminal (no pager, no "
         "prompt, no /dev/tty)";
}

std::string signal_failure(const SignalFromTool& signal) {
  return "the tool sent " + signal.signal + " to the review program (from process " +
         std::to_string(signal.sender) +
         "): a signal from the tool under test fails its test case instead of interrupting the "
         "run, and the tool was ended";
}

std::string left_running_line(const LeftRunning& left) {
  std::string line = "the tool left ";
  if (left.processes && !left.processes->empty()) {
    const std::size_t count = left.processes->size();
    line += std::to_string(count) + (count == 1 ? " process" : " processes") + " running: ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) line += ", ";
      line += process_text((*left.processes)[i]);
    }
    if (count == 1) {
      return line + (left.forced ? "; it did not end when asked and was killed after the grace"
                                 : "; it was ended");
    }
  } else {
    line += "processes running";
  }
  return line + (left.forced ? "; they did not end when asked and were killed after the grace"
                             : "; they were ended");
}

std::string start_transcript(CommandStyle style, const ToolCommand& start) {
  return "command line: " + command_line(style, start) +
         "\nworking directory: " + directory(style, start) + "\n";
}

std::string run_transcript(CommandStyle style, const ToolCommand& start, const ToolRun& run) {
  std::string out = start_transcript(style, start);
  out += exit_line(run);
  out += deadline_line(run);
  out += group_lines(run);
  append_stream(out, "standard output", run.stdout_bytes.view());
  append_stream(out, "standard error", run.stderr_bytes.view());
  return out;
}

}  // namespace review
