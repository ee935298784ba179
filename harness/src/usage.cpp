// The usage text of the harness. The options come from their rows, so that every option the
// parser knows is explained here.
#include "usage.hpp"

#include "option_table.hpp"
#include "settings.hpp"
#include "time_limits.hpp"

namespace harness::internal {
namespace {

// Where the help texts start, counted from the start of the line.
constexpr std::size_t help_column = 23;

// "  SPELLING    HELP", with the help's further lines under its first.
std::string option_lines(std::string_view spelling, std::string_view help) {
  std::string text = "  ";
  text += spelling;
  // At least two spaces must part spelling and help. A spelling of 19 bytes makes 21 with the
  // indent and is padded by 2; one of 20 makes 22, so its help starts on the next line.
  if (text.size() + 1 >= help_column) {
    text += '\n';
    text.append(help_column, ' ');
  } else {
    text.append(help_column - text.size(), ' ');
  }
  std::size_t start = 0;
  while (true) {
    // On the last line end is npos, and end - start is still at least as long as what remains, so
    // substr takes the rest. The check for npos has to come before end + 1, which would wrap to 0
    // and start over.
    const std::size_t end = help.find('\n', start);
    text += help.substr(start, end - start);
    text += '\n';
    if (end == std::string_view::npos) break;
    text.append(help_column, ' ');
    start = end + 1;
  }
  return text;
}

// A short name "-x", a long name "--long" and a value name "N" give "-x, --long N"; an empty short
// or value name is left out together with its separator.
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
    // The comma stays with the entry before it, so a broken line ends in a comma; the last entry
    // has none.
    std::string entry =
        limits.substr(start, comma == std::string::npos ? std::string::npos : comma + 1 - start);
    // A line holds at most 78 bytes, counting the space before the entry. The first one starts
    // with 23 of indent and 9 of "defaults:", so a 14-byte entry brings it to 47.
    if (line.size() + 1 + entry.size() > 78) {
      text += line + '\n';
      // The new line already ends in the indent's spaces, so its first entry goes in without
      // another one and lines up with the help column.
      line.assign(help_column, ' ');
      line += entry;
    } else {
      line += ' ' + entry;
    }
    // This is where the loop ends, even for an empty text: a comma that was found leaves start no
    // greater than the size.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The last line is still pending here; the second line break leaves an empty line before the
  // paragraph that usage_text adds next.
  return text + line + "\n\n";
}

}  // namespace

std::string usage_text(std::string_view program, unsigned processors) {
  const std::string name = program.empty() ? std::string("PROGRAM") : std::string(program);
  const std::size_t workers = default_worker_count(processors);
  std::string text = "Usage: " + name + " [OPTIONS] [FILTER...]\n";
  // The raw string begins with a line break, which gives the empty line after "Usage:".
  text += R"(
Runs the tests built into this program, each on a thread of its own, and
reports each test as it ends. Exit status: 0 when no selected test failed
(also after --list and --help), 101 when a test failed or the run could not
be carried out.

Options:
)";
  // FILTER is a positional argument, so its line is written here, through option_lines to keep it
  // in the same column as the options.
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
  TEST_THREADS         the worker count when --test-threads is not given
  TEST_NOCAPTURE       capture is off when set to anything but 0
  NO_COLOR             when set and not empty, --color auto gives no colour
  TEST_TIME_LIMITS     the warning and critical time limits of each kind of
                       test for --durations and --fail-slow, in milliseconds:
                       KIND=WARNING:CRITICAL,... with KIND unit, integration,
                       doc or other; a kind left out keeps its default;
)";
  // The literal above ends in a line break, so this sentence needs its own indent. The number
  // comes from longest_time_limit, so the text follows a change of that constant.
  text += std::string(help_column, ' ') + "each limit is at most " +
          std::to_string(longest_time_limit.count()) + "\n";
  text += default_limits_lines();
  // This literal starts with text rather than a line break, because default_limits_lines has
  // already ended with an empty line.
  text += R"(  Build systems that run tests remotely or in shards set these; the command
  line wins over them:
  TEST_TOTAL_SHARDS    with TEST_SHARD_INDEX (from 0): run one shard of the
  TEST_SHARD_INDEX     selected tests, as --shard INDEX+1/TOTAL does
  TEST_SHARD_STATUS_FILE  created at the start to say that sharding works
  XML_OUTPUT_FILE      where the JUnit report goes when --junit is not given
  TEST_PREMATURE_EXIT_FILE  exists while the run is under way; removed when
                       the run ends, so that an early exit leaves it behind
  TESTBRIDGE_TEST_ONLY  a FILTER when none is given on the command line

)";
  // The figure is what default_worker_count made of the processors passed in, so the text varies
  // from machine to machine.
  text +=
      "The default worker count is the number of processors, or 1 when the system\n"
      "reports none; on this machine it is " +
      std::to_string(workers) + ".\n";
  return text;
}

}  // namespace harness::internal
