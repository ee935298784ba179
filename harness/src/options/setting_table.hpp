// The harness's settings from the environment, one row each: the variable's name, where its
// value is kept and its help text. Reading, the error messages and the usage text all come
// from these rows, so that a setting's name is spelled once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace harness::internal {

struct Environment;

enum class Setting : std::uint8_t {
  test_threads,
  test_nocapture,
  no_color,
  test_time_limits,
  test_total_shards,
  test_shard_index,
  test_shard_status_file,
  xml_output_file,
  test_premature_exit_file,
  testbridge_test_only,
};

// Who sets a variable: the user (the harness's own settings), or a build system that runs tests
// remotely or in shards. The usage text explains the two apart.
enum class SettingGroup : std::uint8_t { own, build_system };

struct SettingRow {
  Setting setting;
  std::string_view name;  // "TEST_THREADS"
  std::optional<std::string> Environment::* value;
  SettingGroup group;
  // Lines of the help text. A row with none shares the help of the row before it, and the usage
  // text sets its name beside that help's next line.
  std::string_view help;
};

std::span<const SettingRow> setting_rows();

const SettingRow& setting_row(Setting setting);

// The variable's name, e.g. "TEST_THREADS".
std::string_view setting_name(Setting setting);

}  // namespace harness::internal
