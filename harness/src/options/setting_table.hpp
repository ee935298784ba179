// The harness's settings from the environment, one row each: the variable's name, where its
// value is kept, who sets it and its help text. Reading, the error messages and the usage text
// all come from these rows, and the rows, the Setting enum and the Environment fields from one
// list, so that a setting is spelled once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace harness::internal {

struct Environment;

// Who sets a variable: the user (the harness's own settings), or a build system that runs tests
// remotely or in shards. The usage text explains the two apart.
enum class SettingGroup : std::uint8_t { own, build_system };

// The one list of the settings: ROW(id, NAME, group, help) each, in the order of the usage text.
// The Setting enum, the Environment fields and the table rows all come from it. A row with no
// help shares the help of the row before it, and the usage text sets its name beside that help's
// next line.
#define HARNESS_SETTINGS(ROW)                                                          \
  ROW(test_threads, "TEST_THREADS", own, "the worker count when --test-threads is not given") \
  ROW(test_nocapture, "TEST_NOCAPTURE", own, "capture is off when set to anything but 0")     \
  ROW(no_color, "NO_COLOR", own, "when set and not empty, --color auto gives no colour")      \
  ROW(test_time_limits, "TEST_TIME_LIMITS", own,                                               \
      "the warning and critical time limits of each kind of\n"                                 \
      "test for --durations and --fail-slow, and its end-after\n"                              \
      "limit for --end-slow, in milliseconds:\n"                                               \
      "KIND=WARNING:CRITICAL[:END_AFTER],... with KIND unit,\n"                                \
      "integration, doc or other; a kind left out keeps its\n"                                 \
      "defaults, and END_AFTER has no default;")                                               \
  ROW(test_total_shards, "TEST_TOTAL_SHARDS", build_system,                                    \
      "with TEST_SHARD_INDEX (from 0): run one shard of the\n"                                 \
      "selected tests, as --shard INDEX+1/TOTAL does")                                         \
  ROW(test_shard_index, "TEST_SHARD_INDEX", build_system, "")                                  \
  ROW(test_shard_status_file, "TEST_SHARD_STATUS_FILE", build_system,                          \
      "created at the start to say that sharding works")                                       \
  ROW(xml_output_file, "XML_OUTPUT_FILE", build_system,                                        \
      "where the JUnit report goes when --junit is not given")                                 \
  ROW(test_premature_exit_file, "TEST_PREMATURE_EXIT_FILE", build_system,                      \
      "exists while the run is under way; removed when\n"                                      \
      "the run ends, so that an early exit leaves it behind")                                  \
  ROW(testbridge_test_only, "TESTBRIDGE_TEST_ONLY", build_system,                              \
      "a FILTER when none is given on the command line")

enum class Setting : std::uint8_t {
#define HARNESS_SETTING_ID(id, name, group, help) id,
  HARNESS_SETTINGS(HARNESS_SETTING_ID)
#undef HARNESS_SETTING_ID
};

struct SettingRow {
  Setting setting;
  std::string_view name;  // "TEST_THREADS"
  std::optional<std::string> Environment::* value;
  SettingGroup group;
  std::string_view help;  // lines of the help text, see HARNESS_SETTINGS
};

std::span<const SettingRow> setting_rows();

const SettingRow& setting_row(Setting setting);

// The variable's name, e.g. "TEST_THREADS".
std::string_view setting_name(Setting setting);

}  // namespace harness::internal
