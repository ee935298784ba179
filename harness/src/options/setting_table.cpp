// The rows of the harness's settings from the environment.
#include "options/setting_table.hpp"

#include <array>
#include <cstddef>

#include "options/settings.hpp"

namespace harness::internal {
namespace {

// In the order of the Setting enum, which comes from the same list.
const std::array setting_table{
#define HARNESS_SETTING_ROW(id, name, group, help) \
  SettingRow{Setting::id, name, &Environment::id, SettingGroup::group, help},
    HARNESS_SETTINGS(HARNESS_SETTING_ROW)
#undef HARNESS_SETTING_ROW
};

}  // namespace

std::span<const SettingRow> setting_rows() { return setting_table; }

const SettingRow& setting_row(Setting setting) {
  return setting_table[static_cast<std::size_t>(setting)];
}

std::string_view setting_name(Setting setting) { return setting_row(setting).name; }

}  // namespace harness::internal
