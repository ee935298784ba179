// The harness's settings from the environment and the decisions that combine them with the
// command line: worker count, capture and colour. Plain functions over plain data.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harness/options.hpp"
#include "options/setting_table.hpp"
#include "options/time_limits.hpp"

namespace harness::internal {

// What the run reads from the process's surroundings, gathered once at the start: a field per
// setting of HARNESS_SETTINGS (setting_table.hpp), named as its Setting, then what the system says.
struct Environment {
#define HARNESS_SETTING_FIELD(id, name, group, help) std::optional<std::string> id;
  HARNESS_SETTINGS(HARNESS_SETTING_FIELD)
#undef HARNESS_SETTING_FIELD
  unsigned processors = 0;  // 0: the system reported none
  bool stdout_is_terminal = false;
};

// Reads the environment of this process.
Environment read_environment();

// "error: invalid value 'VALUE' for the setting NAME: REASON"
std::string invalid_setting(Setting setting, std::string_view value, std::string_view reason);

// The worker count when neither the option nor TEST_THREADS gives one.
std::size_t default_worker_count(unsigned processors);

// The option, else TEST_THREADS, else the default. A TEST_THREADS that is not a whole number
// greater than 0 is an error whose message (beginning "error: ") names it and its value.
std::expected<std::size_t, std::string> resolve_worker_count(const Options& options,
                                                             const Environment& environment);

// The defaults with TEST_TIME_LIMITS applied. A malformed setting is an error whose message
// (beginning "error: ") names it and its value.
std::expected<TimeLimits, std::string> resolve_time_limits(const Environment& environment);

// --end-slow ends tests at the end-after limits, which TEST_TIME_LIMITS alone gives: with none for
// any kind it would end nothing, and with none for the kind of a test that is to run (of
// `kinds_to_run`) it would leave that test to hang; either is refused by a message (beginning
// "error: ") that says so, the second naming the first such kind.
std::optional<std::string> end_slow_error(const Options& options, const TimeLimits& limits,
                                          std::span<const TestKind> kinds_to_run);

// The command line with what the environment adds where the command line says nothing: the
// shard from TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, the JUnit path from XML_OUTPUT_FILE and a
// name filter from TESTBRIDGE_TEST_ONLY. Bad shard settings are an error that names them.
std::expected<Options, std::string> with_environment(Options options,
                                                     const Environment& environment);

// Capture is on unless --nocapture is given or TEST_NOCAPTURE is set to anything but "0".
bool capture_enabled(const Options& options, const Environment& environment);

// auto: colour only on a terminal and only when NO_COLOR is unset or empty.
bool color_wanted(ColorChoice choice, const Environment& environment);

// A setting that names a file: an empty one names none.
std::optional<std::string> file_setting(const std::optional<std::string>& setting);

}  // namespace harness::internal
