// What run_tool needs of the platform: start a tool with its three standard handles, wait on both
// of its output pipes at once, read what is ready, wait for its end and reap it. The order of
// those steps, and what is done when one fails, is run_tool.cpp's, written once for every
// platform; tool_process_posix.cpp and tool_process_windows.cpp hold only what differs.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "support/process/bytes.hpp"
#include "support/process/running_tools.hpp"
#include "support/process/tool_run.hpp"

namespace review {

// The operations that the errors of a run name, the same on every platform: a tool that could
// not be started, waited for or whose exit code could not be read, and the reading of its output.
inline constexpr std::string_view run_binary = "run binary";
inline constexpr std::string_view wait_for_output = "wait for the tool's output";
inline constexpr std::string_view read_standard_output = "read the tool's standard output";
inline constexpr std::string_view read_standard_error = "read the tool's standard error";

// The two streams that a tool writes, in the order in which what is ready on them is taken.
enum class OutputStream : std::size_t { standard_output = 0, standard_error = 1 };
inline constexpr OutputStream output_streams[] = {OutputStream::standard_output,
                                                  OutputStream::standard_error};

// How the tool ended: its exit code, or none and perhaps the signal that ended it (POSIX).
struct ExitStatus {
  std::optional<std::int32_t> exit_code;
  std::optional<int> termination_signal;
};

// A started tool: its process and our reading ends of its two pipes, as the platform holds them.
class ToolProcess {
 public:
  // Starts `program` (used as it is) with `arguments` in `working_directory`. Only the tool's
  // three standard handles reach it. A failure is an error of run_binary, or of opening the null
  // device.
  static std::expected<ToolProcess, base::Error> start(
      const std::filesystem::path& program, const std::filesystem::path& working_directory,
      std::span<const std::string> arguments);

  ToolProcess(ToolProcess&& other) noexcept = default;
  ToolProcess& operator=(ToolProcess&&) = delete;
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  // Closes what is still open (a read in flight is cancelled first); never waits for the tool.
  ~ToolProcess() = default;

  // The tool as the record of running tools knows it: its process id on POSIX, its process
  // handle on Windows.
  ToolId id() const;

  // Reading goes: begin_reading once, then wait and read_ready until no stream is open. The sinks
  // must outlive the reading, which close_output ends.
  std::expected<void, base::Error> begin_reading(Bytes& standard_output, Bytes& standard_error);
  bool output_open() const;
  // Waits until a stream that is still open has news (bytes, or its end), or until `until` has
  // passed; with none, for as long as it takes. True when there is news.
  std::expected<bool, base::Error> wait(
      std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);
  // Takes what the stream has ready into its sink, or its end; nothing when it has no news.
  std::expected<void, base::Error> read_ready(OutputStream stream);
  // Closes our reading ends, a read in flight cancelled first. A tool still writing then gets a
  // broken pipe instead of blocking on a full one.
  void close_output() noexcept;

  // Ending the tool before its time, as a deadline does, with what it started: asked first
  // (POSIX: SIGTERM with SIGCONT to its process group, so that a stopped process takes it;
  // Windows: its own job terminated), then forced (POSIX: SIGKILL to its group; Windows: the
  // process terminated). Neither waits, and neither reaps it. Asking a tool that has ended already
  // ends only what it left in its group or job.
  void ask_to_end() noexcept;
  void force_to_end() noexcept;
  // Whether the tool has ended, without waiting and without reaping it.
  bool has_ended() const;
  // Waits until the tool has ended or `until` has passed (with none, for as long as it takes),
  // without reaping it. True when it has ended.
  bool await_end(std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);
  // Reaps the tool once it has ended and tells how it ended. What it started may still run in its
  // group (Windows: its job), which stays reserved for it while anything runs there.
  std::expected<ExitStatus, base::Error> reap();

  // A process of the tool's group that is stopped by a signal, the tool itself looked at first;
  // none when none is (and always on Windows, where nothing stops a process so). Found without
  // waiting: a look at the system's process table where it has one.
  std::optional<ToolStop> stopped() const;
  // Whether anything that the tool started still runs in its group (Windows: its job). Only after
  // the tool is reaped.
  bool others_running() const;
  // What runs there, where the system can list it (POSIX: /proc; Windows: the job's ids).
  std::optional<std::vector<ToolMember>> others() const;
  // Ends what runs in the tool's group once the tool is reaped: asked, forced `grace` later (or at
  // `force_by`, if that comes first), then waited for at most `limit`. True when something had to
  // be forced.
  bool end_others(std::chrono::milliseconds grace, std::chrono::milliseconds limit,
                  std::optional<std::chrono::steady_clock::time_point> force_by);

 private:
  // What the platform holds, complete only in its file, which also says how it goes.
  struct Platform;
  struct PlatformDeleter {
    void operator()(Platform* platform) const noexcept;
  };
  using PlatformPtr = std::unique_ptr<Platform, PlatformDeleter>;
  explicit ToolProcess(PlatformPtr platform) noexcept : platform_(std::move(platform)) {}

  PlatformPtr platform_;
};

}  // namespace review
