// run_tool written once for every platform: start the tool and record it, read both pipes to
// their end, wait for the tool's end, end what it left in its process group (Windows: its job),
// take it off the record, reap it; with a deadline, stop the run there. The primitives are the platform's (tool_process.hpp).
#include "support/process/run_tool.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include "support/process/running_tools.hpp"
#include "support/process/tool_process.hpp"

namespace review {

namespace {

using Clock = std::chrono::steady_clock;

// How often a run with a deadline looks whether its tool has ended, once the output gives no
// news to wake it: nothing signals this thread when a process ends.
constexpr std::chrono::milliseconds end_check_interval{10};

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

// Waits for news on the output until `until` (with none, for as long as it takes) and takes it
// from every stream that has some, not only the first, so that neither starves. True when there
// was news.
std::expected<bool, base::Error> take_news(ToolProcess& tool,
                                           std::optional<Clock::time_point> until) {
  const std::expected<bool, base::Error> news = tool.wait(until);
  if (!news || !*news) return news;
  for (const OutputStream stream : output_streams) {
    if (auto read = tool.read_ready(stream); !read) return std::unexpected(std::move(read.error()));
  }
  return true;
}

// Reads both pipes until each reports its end, waiting on both at once, so that a tool that
// fills one pipe while the other is being waited on cannot stall.
std::expected<void, base::Error> drain(ToolProcess& tool) {
  while (tool.output_open()) {
    if (auto news = take_news(tool, std::nullopt); !news) return std::unexpected(news.error());
  }
  return {};
}

// Ends what is still running, the tool or (once it has ended) what it left in its group: asked
// first, forced after the grace, until `ended` says so. What arrives meanwhile is taken, so that
// a tool that writes as it ends cannot block on a full pipe. A forced tool is waited for as long
// as it takes (its end is awaited later in any case); what it left is given up `give_up_after`
// it was forced, a process that the system cannot end (stuck in the kernel) being all that
// can still run then.
template <class Ended>
std::expected<void, base::Error> end_tool(ToolProcess& tool, std::chrono::milliseconds grace,
                                          Ended ended,
                                          std::optional<std::chrono::seconds> give_up_after) {
  tool.ask_to_end();
  const Clock::time_point force_at = Clock::now() + grace;
  bool forced = false;
  while (!ended()) {
    const Clock::time_point now = Clock::now();
    if (!forced && now >= force_at) {
      tool.force_to_end();
      forced = true;
    }
    if (forced && give_up_after && now >= force_at + *give_up_after) break;
    const Clock::time_point until =
        forced ? now + end_check_interval : std::min(force_at, now + end_check_interval);
    if (tool.output_open()) {
      if (auto news = take_news(tool, until); !news) return std::unexpected(news.error());
    } else {
      std::this_thread::sleep_until(until);
    }
  }
  return {};
}

std::expected<void, base::Error> end_tool(ToolProcess& tool, std::chrono::milliseconds grace) {
  return end_tool(tool, grace, [&] { return tool.has_ended(); }, std::nullopt);
}

// The tool has ended and its output is closed: whatever it started that is still in its group
// (Windows: its job) is ended the same way before the run returns, so that nothing of a test case
// outlives it. The tool is still unreaped, so its group is still its own.
void end_what_it_left(ToolProcess& tool, std::chrono::milliseconds grace) {
  if (!tool.group_running()) return;
  static_cast<void>(end_tool(tool, grace, [&] { return !tool.group_running(); }, force_limit));
}

// The deadline has come before the run's end. A tool still running is ended; then what its pipes
// already hold is taken, and no more is waited for: a process that it started may hold them open
// for ever.
std::expected<void, base::Error> stop_at_deadline(ToolProcess& tool, ToolRun& run,
                                                  std::chrono::milliseconds grace) {
  const bool running = !tool.has_ended();
  if (running) {
    if (auto ended = end_tool(tool, grace); !ended) return ended;
  }
  while (tool.output_open()) {
    const std::expected<bool, base::Error> news = take_news(tool, Clock::now());
    if (!news) return std::unexpected(news.error());
    if (!*news) break;
  }
  // A tool that ended just before the deadline may have had its last bytes and its end of output
  // still on their way: then the run was whole after all.
  if (running) {
    run.stopped_at_deadline = DeadlineStop::tool_ended;
  } else if (tool.output_open()) {
    // What holds the output open is ended with the rest of the tool's group, before the run
    // returns.
    run.stopped_at_deadline = DeadlineStop::output_left_open;
  }
  return {};
}

// drain with a deadline, which also bounds the wait for the tool's end: a tool that closes its
// output and runs on would otherwise be waited for without limit. Called again after the reading
// ends are closed, it only waits for the tool until the deadline and ends it there.
std::expected<void, base::Error> drain_by(ToolProcess& tool, ToolRun& run,
                                          const RunDeadline& deadline) {
  while (tool.output_open() || !tool.has_ended()) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline.at) return stop_at_deadline(tool, run, deadline.grace);
    if (tool.output_open()) {
      if (auto news = take_news(tool, deadline.at); !news) return std::unexpected(news.error());
    } else {
      std::this_thread::sleep_until(std::min(deadline.at, now + end_check_interval));
    }
  }
  return {};
}

// Waits until the tool has ended, ends what it left in its group, and takes it off the record of
// running tools. Until then an interruption may still signal it and its group, so it must not
// have been reaped: its id, which is also its group's, would be free for reuse.
std::expected<void, base::Error> await_end(ToolProcess& tool, std::chrono::milliseconds grace) {
  std::expected<void, base::Error> ended = tool.await_end();
  if (ended) end_what_it_left(tool, grace);
  tool_ended(tool.id());
  return ended;
}

}  // namespace

std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_directory,
                                                 std::span<const std::string> arguments,
                                                 std::optional<RunDeadline> deadline) {
  // Before the tool, so that it outlives every read into it.
  ToolRun run;
  const std::chrono::milliseconds grace = deadline ? deadline->grace : RunDeadline{}.grace;
  std::expected<ToolProcess, base::Error> tool =
      start_recorded(program, working_directory, arguments);
  if (!tool) return std::unexpected(std::move(tool.error()));

  std::expected<void, base::Error> drained;
  try {
    drained = tool->begin_reading(run.stdout_bytes, run.stderr_bytes);
    if (drained) drained = deadline ? drain_by(*tool, run, *deadline) : drain(*tool);
  } catch (...) {
    // Out of memory for the capture: still reap the tool before the exception goes on, and with a
    // deadline not wait for it past that.
    tool->close_output();
    if (deadline) static_cast<void>(drain_by(*tool, run, *deadline));
    static_cast<void>(await_end(*tool, grace));
    static_cast<void>(tool->reap());
    throw;
  }
  // On a read failure the tool is still waited for, so that no zombie is left; closing the read
  // ends first means that it cannot block on a full pipe meanwhile. A deadline bounds that wait
  // too.
  tool->close_output();
  if (!drained && deadline) static_cast<void>(drain_by(*tool, run, *deadline));
  if (auto ended = await_end(*tool, grace); !ended) {
    return std::unexpected(std::move(ended.error()));
  }
  const std::expected<ExitStatus, base::Error> status = tool->reap();
  if (!drained) return std::unexpected(std::move(drained.error()));
  if (!status) return std::unexpected(status.error());
  run.exit_code = status->exit_code;
  run.termination_signal = status->termination_signal;
  return run;
}

}  // namespace review
