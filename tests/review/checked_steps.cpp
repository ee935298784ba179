// The harness's end of the fixture support: errors of the operating-system layer become failures.
#include "checked_steps.hpp"

#include <vector>

#include "harness/check.hpp"
#include "harness/deadline.hpp"
#include "harness/notes.hpp"
#include "support/process/run_tool.hpp"
#include "support/steps/project_file.hpp"
#include "support/steps/scratch_root.hpp"
#include "support/steps/transcript.hpp"
#include "support/text/path_text.hpp"
#include "tool_path.hpp"

namespace review {

std::filesystem::path make_scratch_root(std::source_location where) {
  std::expected<std::filesystem::path, base::Error> root = try_make_scratch_root();
  if (!root) harness::fail(root.error().message(), where);
  return std::move(*root);
}

void write_project_file(const std::filesystem::path& scratch_root, std::string_view relative,
                        std::string_view contents, std::source_location where) {
  const std::expected<void, base::Error> written =
      try_write_project_file(scratch_root, relative, contents);
  if (!written) harness::fail(written.error().message(), where);
}

ToolRun run_tool(const std::filesystem::path& scratch_root,
                 std::initializer_list<std::string_view> arguments, std::source_location where) {
  const std::expected<std::string_view, base::Error> tool = tool_executable_path();
  if (!tool) harness::fail(tool.error().message(), where);
  const std::vector<std::string> args(arguments.begin(), arguments.end());
  return run_program(path_from_utf8(*tool), scratch_root, args, where);
}

// The note that a failing test case shows under its failure message, whatever check fails later.
// A tool that could not be started, or whose output could not be read, has only its start to
// show.
ToolRun run_program(const std::filesystem::path& program, const std::filesystem::path& scratch_root,
                    std::span<const std::string> arguments, std::source_location where) {
  const ToolCommand start{program, arguments, scratch_root};
  // Under the harness's --end-slow the test case has a deadline, and a tool still running then is
  // ended there.
  std::optional<RunDeadline> deadline;
  if (const auto at = harness::test_deadline()) deadline = RunDeadline{*at};
  // A stop that the tool can go on after is told at once, so that whoever watches the run knows
  // what it waits for.
  const ToolStopped told = [](const ToolStop& stop) { harness::notice(stop_notice(stop)); };
  std::expected<ToolRun, base::Error> run =
      try_run_tool(program, scratch_root, arguments, deadline, told);
  if (!run) {
    harness::add_failure_note(std::string(transcript_title),
                              start_transcript(native_command_style, start));
    harness::fail(run.error().message(), where);
  }
  harness::add_failure_note(std::string(transcript_title),
                            run_transcript(native_command_style, start, *run));
  if (run->left_running) harness::notice(left_running_line(*run->left_running));
  // The run ended the tool for these; what it printed cannot be the tool's answer.
  if (run->stop && run->stop->by_terminal) harness::fail(terminal_stop_failure(*run->stop), where);
  if (run->signalled_program) harness::fail(signal_failure(*run->signalled_program), where);
  return std::move(*run);
}

}  // namespace review
