// run_tool written once for every platform: start the tool and record it, read both pipes to
// their end while now and then looking at what its group does, wait for the tool's end, reap it,
// end what it left in its process group (Windows: its job) and take it off the record; with a
// deadline, stop the run there. The primitives are the platform's (tool_process.hpp).
#include "support/process/run_tool.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include "support/process/running_tools.hpp"
#include "support/process/tool_process.hpp"

namespace review {

namespace {

using Clock = std::chrono::steady_clock;

// How often a run with a deadline looks whether its tool has ended while its output is closed,
// where the platform cannot wait for the end until a time.
constexpr std::chrono::milliseconds end_check_interval{10};

// Nothing wakes this thread when a process of the tool's group stops, or when the tool signals
// this program; so while the tool gives no news the run looks, first soon, then ever less often,
// so that a long silent tool costs almost nothing.
constexpr std::chrono::milliseconds first_look{20};
constexpr std::chrono::milliseconds longest_look{500};

class Looks {
 public:
  Clock::time_point next() const { return next_; }
  bool due(Clock::time_point now) const { return now >= next_; }
  void done(Clock::time_point now) {
    interval_ = std::min(interval_ * 2, longest_look);
    next_ = now + interval_;
  }

 private:
  std::chrono::milliseconds interval_ = first_look;
  Clock::time_point next_ = Clock::now() + first_look;
};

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

// Ends the tool while it still runs: asked first, forced after the grace, until it has ended.
// What arrives meanwhile is taken, so that a tool that writes as it ends cannot block on a full
// pipe. A forced tool is waited for as long as it takes (its end is awaited later in any case).
std::expected<void, base::Error> end_tool(ToolProcess& tool, std::chrono::milliseconds grace) {
  tool.ask_to_end();
  const Clock::time_point force_at = Clock::now() + grace;
  bool forced = false;
  while (!tool.has_ended()) {
    const Clock::time_point now = Clock::now();
    if (!forced && now >= force_at) {
      tool.force_to_end();
      forced = true;
    }
    const Clock::time_point until =
        forced ? now + end_check_interval : std::min(force_at, now + end_check_interval);
    if (tool.output_open()) {
      if (auto news = take_news(tool, until); !news) return std::unexpected(news.error());
    } else {
      tool.await_end(until);
    }
  }
  return {};
}

// The run is to stop before the tool and its output have ended (its deadline, or a reason of the
// tool's own). A tool still running is ended; then what its pipes already hold is taken, and no
// more is waited for: a process that it started may hold them open for ever. True when the tool
// was still running.
std::expected<bool, base::Error> stop_early(ToolProcess& tool, std::chrono::milliseconds grace) {
  const bool running = !tool.has_ended();
  if (running) {
    if (auto ended = end_tool(tool, grace); !ended) return std::unexpected(ended.error());
  }
  while (tool.output_open()) {
    const std::expected<bool, base::Error> news = take_news(tool, Clock::now());
    if (!news) return std::unexpected(news.error());
    if (!*news) break;
  }
  return running;
}

// What a look finds that ends the run at once: a stop by the terminal, after which the tool can
// never go on, or a signal that the tool sent to this program. A stop after which it can go on
// (SIGSTOP, SIGTSTP) is told once, and waited out.
bool look_ends_run(ToolProcess& tool, ToolRun& run, const ToolStopped& on_stop) {
  if (std::optional<SignalFromTool> signal = signal_from_tool(tool.id())) {
    run.signalled_program = std::move(*signal);
    return true;
  }
  std::optional<ToolStop> stop = tool.stopped();
  if (!stop) return false;
  const bool first = !run.stop;
  const bool by_terminal = stop->by_terminal;
  if (first || by_terminal) run.stop = std::move(*stop);
  if (by_terminal) return true;
  if (first && on_stop) on_stop(*run.stop);
  return false;
}

// Reads both pipes until each reports its end and waits for the tool's end, waiting on both pipes
// at once, so that a tool that fills one pipe while the other is being waited on cannot stall.
// A deadline bounds it all: a tool that closes its output and runs on would otherwise be waited
// for without limit. Called again after the reading ends are closed, it only waits for the tool.
std::expected<void, base::Error> supervise(ToolProcess& tool, ToolRun& run,
                                           const std::optional<RunDeadline>& deadline,
                                           std::chrono::milliseconds grace,
                                           const ToolStopped& on_stop) {
  Looks looks;
  while (tool.output_open() || !tool.has_ended()) {
    const Clock::time_point now = Clock::now();
    if (deadline && now >= deadline->at) {
      const std::expected<bool, base::Error> running = stop_early(tool, grace);
      if (!running) return std::unexpected(running.error());
      // A tool that ended just before the deadline may have had its last bytes and its end of
      // output still on their way: then the run was whole after all.
      if (*running) {
        run.stopped_at_deadline = DeadlineStop::tool_ended;
      } else if (tool.output_open()) {
        // What holds the output open is ended with the rest of the tool's group, before the run
        // returns.
        run.stopped_at_deadline = DeadlineStop::output_left_open;
      }
      return {};
    }
    if (looks.due(now)) {
      if (look_ends_run(tool, run, on_stop)) {
        const std::expected<bool, base::Error> running = stop_early(tool, grace);
        if (!running) return std::unexpected(running.error());
        return {};
      }
      looks.done(now);
    }
    const Clock::time_point until =
        deadline ? std::min(deadline->at, looks.next()) : looks.next();
    if (tool.output_open()) {
      if (auto news = take_news(tool, until); !news) return std::unexpected(news.error());
    } else {
      tool.await_end(until);
    }
  }
  return {};
}

// The tool is reaped: whatever it started that still runs in its group (Windows: its job) is
// ended before the run returns, so that nothing of a test case outlives it; with a deadline the
// force comes by the grace after it at the latest. The group's id stays reserved while anything
// runs there, so the signals reach nothing else.
void end_what_it_left(ToolProcess& tool, ToolRun& run, std::chrono::milliseconds grace,
                      const std::optional<RunDeadline>& deadline) {
  if (!tool.others_running()) return;
  LeftRunning left{tool.others(), false};
  std::optional<Clock::time_point> force_by;
  if (deadline) force_by = deadline->at + deadline->grace;
  left.forced = tool.end_others(grace, force_limit, force_by);
  run.left_running = std::move(left);
}

}  // namespace

std::expected<ToolRun, base::Error> try_run_tool(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_directory,
                                                 std::span<const std::string> arguments,
                                                 std::optional<RunDeadline> deadline,
                                                 const ToolStopped& on_stop) {
  // Before the tool, so that it outlives every read into it.
  ToolRun run;
  const std::chrono::milliseconds grace = deadline ? deadline->grace : RunDeadline{}.grace;
  std::expected<ToolProcess, base::Error> tool =
      start_recorded(program, working_directory, arguments);
  if (!tool) return std::unexpected(std::move(tool.error()));

  // Until the tool is taken off the record an interruption may still signal it and its group,
  // which the end of what it left therefore comes before.
  const auto finish = [&]() -> std::expected<ExitStatus, base::Error> {
    static_cast<void>(supervise(*tool, run, deadline, grace, on_stop));
    tool->await_end();
    std::expected<ExitStatus, base::Error> status = tool->reap();
    end_what_it_left(*tool, run, grace, deadline);
    // A signal that what the tool left sent after the tool's end fails the test case all the same.
    if (!run.signalled_program) run.signalled_program = signal_from_tool(tool->id());
    tool_ended(tool->id());
    return status;
  };

  std::expected<void, base::Error> drained;
  try {
    drained = tool->begin_reading(run.stdout_bytes, run.stderr_bytes);
    if (drained) drained = supervise(*tool, run, deadline, grace, on_stop);
  } catch (...) {
    // Out of memory for the capture: still reap the tool before the exception goes on, and with a
    // deadline not wait for it past that.
    tool->close_output();
    static_cast<void>(finish());
    throw;
  }
  // On a read failure the tool is still waited for, so that no zombie is left; closing the read
  // ends first means that it cannot block on a full pipe meanwhile. A deadline bounds that wait
  // too.
  tool->close_output();
  const std::expected<ExitStatus, base::Error> status = finish();
  if (!drained) return std::unexpected(std::move(drained.error()));
  if (!status) return std::unexpected(status.error());
  run.exit_code = status->exit_code;
  run.termination_signal = status->termination_signal;
  return run;
}

}  // namespace review
