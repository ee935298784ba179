// Running a program whose standard output cannot take what it writes, with its standard error
// captured. One implementation file per platform.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace review::e2e {

enum class DeadOutput : std::uint8_t {
  full_device,          // every write fails for want of space (/dev/full)
  pipe_without_reader,  // a pipe whose reading end is closed before the program starts
  read_only_handle,     // the null device opened for reading only
};

struct DeadOutputRun {
  std::optional<std::int32_t> exit_code;  // none when ended by a signal
  std::string ended;                      // how it ended, for messages: "exit 101", "signal 13"
  std::string stderr_bytes;
};

// Why this platform cannot make such an output, or nothing when it can.
std::optional<std::string> unavailable(DeadOutput output);

// Runs `program` without arguments in `working_directory`. The error is what failed in the
// running itself.
std::expected<DeadOutputRun, std::string> run_with_dead_stdout(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    DeadOutput output);

}  // namespace review::e2e
