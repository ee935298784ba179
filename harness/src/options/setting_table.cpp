// The rows of the harness's settings from the environment.
#include "options/setting_table.hpp"

#include <algorithm>
#include <array>

#include "options/settings.hpp"

namespace harness::internal {
namespace {

using enum Setting;
using enum SettingGroup;

const std::array setting_table{
    SettingRow{test_threads, "TEST_THREADS", &Environment::test_threads, own,
               "the worker count when --test-threads is not given"},
    SettingRow{test_nocapture, "TEST_NOCAPTURE", &Environment::test_nocapture, own,
               "capture is off when set to anything but 0"},
    SettingRow{no_color, "NO_COLOR", &Environment::no_color, own,
               "when set and not empty, --color auto gives no colour"},
    SettingRow{test_time_limits, "TEST_TIME_LIMITS", &Environment::test_time_limits, own,
               "the warning and critical time limits of each kind of\n"
               "test for --durations and --fail-slow, and its end-after\n"
               "limit for --end-slow, in milliseconds:\n"
               "KIND=WARNING:CRITICAL[:END_AFTER],... with KIND unit,\n"
               "integration, doc or other; a kind left out keeps its\n"
               "defaults, and END_AFTER has no default;"},
    SettingRow{test_total_shards, "TEST_TOTAL_SHARDS", &Environment::test_total_shards,
               build_system,
               "with TEST_SHARD_INDEX (from 0): run one shard of the\n"
               "selected tests, as --shard INDEX+1/TOTAL does"},
    SettingRow{test_shard_index, "TEST_SHARD_INDEX", &Environment::test_shard_index, build_system,
               ""},
    SettingRow{test_shard_status_file, "TEST_SHARD_STATUS_FILE",
               &Environment::test_shard_status_file, build_system,
               "created at the start to say that sharding works"},
    SettingRow{xml_output_file, "XML_OUTPUT_FILE", &Environment::xml_output_file, build_system,
               "where the JUnit report goes when --junit is not given"},
    SettingRow{test_premature_exit_file, "TEST_PREMATURE_EXIT_FILE",
               &Environment::test_premature_exit_file, build_system,
               "exists while the run is under way; removed when\n"
               "the run ends, so that an early exit leaves it behind"},
    SettingRow{testbridge_test_only, "TESTBRIDGE_TEST_ONLY", &Environment::testbridge_test_only,
               build_system, "a FILTER when none is given on the command line"},
};

}  // namespace

std::span<const SettingRow> setting_rows() { return setting_table; }

const SettingRow& setting_row(Setting setting) {
  // Every Setting has a row, so the search always finds one.
  return *std::ranges::find(setting_table, setting, &SettingRow::setting);
}

std::string_view setting_name(Setting setting) { return setting_row(setting).name; }

}  // namespace harness::internal
