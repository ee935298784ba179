// run_tool written once for every platform: start the tool and record it, read both pipes to
// their end, wait for the tool's end, take it off the record, reap it. The primitives are the
// platform's (tool_process.hpp).
#include "support/process/run_tool.hpp"

#include <utility>

#include "support/process/running_tools.hpp"
#include "support/process/tool_process.hpp"

namespace review {

namespace {

// The record lock is held from before the start until the tool is recorded, so that an
// interruption either comes after and sees the tool, or came first and the tool never starts.
std::expected<ToolProcess, base::Error> start_recorded(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    std::span<const std::string> arguments) {
  ToolStart record;
  std::expected<ToolProcess, base::Error> tool =
      ToolProcess::start(program, working_directory, arguments);
  if (tool) record.started(tool->id());
  return tool;
}

// Reads both pipes until each reports its end, waiting on both at once, so that a tool that
// fills one pipe while the other is being waited on cannot stall.
std::expected<void, base::Error> drain(ToolProcess& tool, ToolRun& run) {
  if (auto began = tool.begin_reading(run.stdout_bytes, run.stderr_bytes); !began) return began;
  while (tool.output_open()) {
    if (auto waited = tool.wait(); !waited) return waited;
    // Every stream with news, not only the first, so that neither starves.
    for (const OutputStream stream : output_streams) {
      if (auto read = tool.read_ready(stream); !read) return read;
    }
  }
  return {};
}

// Waits until the tool has ended and takes it off the record of running tools. Until then an
// interruption may still signal it, so it must not have been reaped: its id would be free for
// reuse.
std::expected<void, base::Error> await_end(ToolProcess& tool) {
  std::expected<void, base::Error> ended = tool.await_end();
  tool_ended(tool.id());
  return ended;
}

}  // namespace

std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_directory,
                                                 std::span<const std::string> arguments) {
  // Before the tool, so that it outlives every read into it.
  ToolRun run;
  std::expected<ToolProcess, base::Error> tool =
      start_recorded(program, working_directory, arguments);
  if (!tool) return std::unexpected(std::move(tool.error()));

  std::expected<void, base::Error> drained;
  try {
    drained = drain(*tool, run);
  } catch (...) {
    // Out of memory for the capture: still reap the tool before the exception goes on.
    tool->close_output();
    static_cast<void>(await_end(*tool));
    static_cast<void>(tool->reap());
    throw;
  }
  // On a read failure the tool is still waited for, so that no zombie is left; closing the read
  // ends first means that it cannot block on a full pipe meanwhile.
  tool->close_output();
  if (auto ended = await_end(*tool); !ended) return std::unexpected(std::move(ended.error()));
  const std::expected<ExitStatus, base::Error> status = tool->reap();
  if (!drained) return std::unexpected(std::move(drained.error()));
  if (!status) return std::unexpected(status.error());
  run.exit_code = status->exit_code;
  run.termination_signal = status->termination_signal;
  return run;
}

}  // namespace review
