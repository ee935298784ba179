// The harness's command line: what it accepts and the one-line messages for what it rejects.
// Plain functions with no system calls, so that they can be tested and fuzzed on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

enum class ColorChoice : std::uint8_t { automatic, always, never };

// What to do with rows marked `ignore`: report them without running them, run them with the
// others (--include-ignored), or run only them (--ignored).
enum class IgnoredMode : std::uint8_t { report, include, only };

// One part of the selected tests: those whose number, counted from 0 in registry order, leaves
// `index` when divided by `count`.
struct Shard {
  std::size_t index = 0;  // from 0
  std::size_t count = 1;
  bool operator==(const Shard&) const = default;
};

struct Options {
  std::string program;               // the program's path as the command line gave it
  std::vector<std::string> filters;  // positional arguments
  std::vector<std::string> skip;     // every --skip, in order
  bool exact = false;
  IgnoredMode ignored = IgnoredMode::report;
  bool list = false;
  std::optional<std::size_t> test_threads;
  bool nocapture = false;
  bool show_output = false;
  bool quiet = false;
  ColorChoice color = ColorChoice::automatic;
  bool durations = false;  // --durations, also implied by --fail-slow
  bool fail_slow = false;
  bool end_slow = false;  // end and fail a test at the end-after limit of its kind
  std::optional<std::string> junit;  // --junit PATH
  bool json = false;                 // the JSON event stream in place of the console report
  std::optional<Shard> shard;        // --shard K/N, K counted from 1 on the command line
  bool help = false;
};

// A rejected command line. The message is one line that begins "error: " and names the fault.
struct CommandLineError {
  std::string message;
};

// Reads the command line, the program's path first (an empty span stands for a missing path).
std::expected<Options, CommandLineError> parse_command_line(std::span<const std::string> args);

// "K/N" with 1 <= K <= N, as --shard takes it.
std::expected<Shard, std::string> parse_shard(std::string_view text);

}  // namespace harness
