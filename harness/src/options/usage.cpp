// The usage text of the harness. The options and the settings come from their rows, so that
// everything the harness reads is explained here.
#include "options/usage.hpp"

#include <algorithm>
#include <vector>

#include "options/option_table.hpp"
#include "options/setting_table.hpp"
#include "options/settings.hpp"
#include "options/time_limits.hpp"

namespace harness::internal {
namespace {

// Where the help texts start, counted from the start of the line.
constexpr std::size_t help_column = 23;

// "  SPELLING    HELP", with the help's further lines under its first.
std::string option_lines(std::string_view spelling, std::string_view help) {
  std::string text = "  ";
  text += spelling;
  if (text.size() + 1 >= help_column) {
    text += '\n';
    text.append(help_column, ' ');
  } else {
    text.append(help_column - text.size(), ' ');
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = help.find('\n', start);
    text += help.substr(start, end - start);
    text += '\n';
    if (end == std::string_view::npos) break;
    text.append(help_column, ' ');
    start = end + 1;
  }
  return text;
}

std::string spelling_of(const OptionRow& row) {
  std::string spelling;
  if (!row.short_name.empty()) {
    spelling += row.short_name;
    spelling += ", ";
  }
  spelling += row.long_name;
  if (!row.value_name.empty()) {
    spelling += ' ';
    spelling += row.value_name;
  }
  return spelling;
}

// "defaults: unit=200:1000,..." under the help of TEST_TIME_LIMITS, broken where a line is full.
std::string default_limits_lines() {
  const std::string limits = time_limits_text(default_time_limits());
  std::string text;
  std::string line(help_column, ' ');
  line += "defaults:";
  std::size_t start = 0;
  while (start <= limits.size()) {
    const std::size_t comma = limits.find(',', start);
    std::string entry =
        limits.substr(start, comma == std::string::npos ? std::string::npos : comma + 1 - start);
    if (line.size() + 1 + entry.size() > 78) {
      text += line + '\n';
      line.assign(help_column, ' ');
      line += entry;
    } else {
      line += ' ' + entry;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return text + line + "\n";
}

// What TEST_TIME_LIMITS's help says after its own lines: the largest limit and the defaults.
std::string time_limits_lines() {
  return std::string(help_column, ' ') + "each limit is at most " +
         std::to_string(longest_time_limit.count()) + "\n" + default_limits_lines();
}

// "  NAME    " up to where the help starts, or the name and two spaces when it reaches further.
std::string setting_column(std::string_view name) {
  std::string text = "  ";
  text += name;
  text.append(text.size() + 2 > help_column ? 2 : help_column - text.size(), ' ');
  return text;
}

// The rows of one group: each help's lines under each other, and beside them the name of its row
// and of the rows without help of their own that follow it.
std::string setting_group_lines(SettingGroup group) {
  std::vector<const SettingRow*> rows;
  for (const SettingRow& row : setting_rows()) {
    if (row.group == group) rows.push_back(&row);
  }
  std::string text;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first + 1;
    while (end < rows.size() && rows[end]->help.empty()) ++end;
    const std::string_view help = rows[first]->help;
    std::size_t start = 0;
    // As many lines as the help has, or as there are names to set beside it.
    for (std::size_t line = 0; start <= help.size() || first + line < end; ++line) {
      const std::size_t stop = std::min(help.find('\n', start), help.size());
      text += first + line < end ? setting_column(rows[first + line]->name)
                                 : std::string(help_column, ' ');
      if (start < help.size()) text += help.substr(start, stop - start);
      text += '\n';
      start = stop + 1;
    }
    if (rows[first]->setting == Setting::test_time_limits) text += time_limits_lines();
    first = end;
  }
  return text;
}

std::string settings_lines() {
  std::string text = setting_group_lines(SettingGroup::own) + "\n";
  text += R"(  Build systems that run tests remotely or in shards set these; the command
  line wins over them:
)";
  return text + setting_group_lines(SettingGroup::build_system) + "\n";
}

}  // namespace

std::string usage_text(std::string_view program, unsigned processors, std::string_view epilogue) {
  const std::string name = program.empty() ? std::string("PROGRAM") : std::string(program);
  const std::size_t workers = default_worker_count(processors);
  std::string text = "Usage: " + name + " [OPTIONS] [FILTER...]\n";
  text += R"(
Runs the tests built into this program, each on a thread of its own, and
reports each test as it ends. Exit status: 0 when no selected test failed
(also after --list and --help), 101 when a test failed or the run could not
be carried out.

Options:
)";
  text += option_lines("FILTER", "select the tests whose names contain FILTER");
  for (const OptionRow& row : option_rows()) text += option_lines(spelling_of(row), row.help);
  text += R"(
  Options that take a value accept it as the next argument or after '='
  (--test-threads=4). Each option may be given once, --skip as often as
  needed. After "--" every argument is a FILTER, even one starting with '-'.

Selection:
  With no FILTER every test is selected; otherwise a test is selected when
  its name contains at least one FILTER, compared byte for byte and
  case-sensitively. Under --exact a FILTER selects only the test whose name
  equals it, and --skip leaves out only the test whose name equals its TEXT.
  Tests marked as ignored are reported as ignored and not run, unless
  --ignored or --include-ignored is given; the two cannot be combined.
  Tests left out by these rules are counted as filtered out. The selected
  tests start in the order in which the program lists them.

Settings (environment):
)";
  text += settings_lines();
  text +=
      "The default worker count is the number of processors, or 1 when the system\n"
      "reports none; on this machine it is " +
      std::to_string(workers) + ".\n";
  if (!epilogue.empty()) {
    text += '\n';
    text += epilogue;
    if (!epilogue.ends_with('\n')) text += '\n';
  }
  return text;
}

}  // namespace harness::internal
