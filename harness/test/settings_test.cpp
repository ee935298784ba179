// Worker count, capture and colour from the command line and the environment together.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "options/setting_table.hpp"
#include "options/settings.hpp"

namespace {

using harness::ColorChoice;
using harness::Options;
using harness::internal::Environment;

// Checks how command-line options and environment settings combine into the decisions of a run:
// worker count, time limits, sharding, report file, filters, capture and colour. Most tests walk a
// table of cases, fill Options and Environment by hand and pass both to the function that decides.
// Environment holds settings as raw optional text, so unset, empty and malformed values stay
// distinct until that function reads them. Where a decision can fail, the test first asserts which
// outcome it got, then compares the value or the error text. The last tests check the table that
// ties each Setting to its variable name and its place in Environment.
Options with_threads(std::optional<std::size_t> threads) {
  Options options;
  options.test_threads = threads;
  return options;
}

// The setting goes in as unparsed text, so a case can hold a malformed value, and nullopt (unset)
// stays different from an empty string.
Environment with_setting(std::optional<std::string> test_threads, unsigned processors) {
  Environment environment;
  environment.test_threads = std::move(test_threads);
  environment.processors = processors;
  return environment;
}

// The option is already a number here, while the setting is still text, so only the setting can
// make a case fail to resolve.
struct WorkerCase {
  std::optional<std::size_t> option;
  std::optional<std::string> setting;
  unsigned processors;
  std::size_t expected;
};

TEST(ResolveWorkerCount, OptionThenSettingThenProcessors) {
  // Each source is used only when the ones before it are absent. With no option, "007" and 8
  // processors, the setting is read as decimal 7 and the processors are ignored. Zero processors
  // is raised to 1, so a run has at least one worker.
  const WorkerCase cases[] = {
      {std::nullopt, std::nullopt, 8, 8},
      {std::nullopt, std::nullopt, 0, 1},  // the system reports no processors
      {std::nullopt, "3", 8, 3},
      {std::nullopt, "007", 8, 7},
      {5, "3", 8, 5},
      {5, "not a number", 8, 5},  // the option wins, so the setting is never read
      {1, std::nullopt, 0, 1},
  };
  for (const WorkerCase& c : cases) {
    const auto count = harness::internal::resolve_worker_count(
        with_threads(c.option), with_setting(c.setting, c.processors));
    // Dereferencing count is valid only when it holds a value, so a failure has to end the test
    // here and print the error instead.
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, c.expected);
  }
}

TEST(ResolveWorkerCount, NamesTheSettingAndItsValueWhenItIsBad) {
  // An empty setting is an error here and not the same as an unset one. The offending value is
  // quoted with escapes, so the newline in "2\n" appears as a backslash and an n and the message
  // stays on one line.
  const std::pair<std::string, std::string> cases[] = {
      {"0",
       "error: invalid value '0' for the setting TEST_THREADS: expected a whole number greater "
       "than 0"},
      {"",
       "error: invalid value '' for the setting TEST_THREADS: expected a whole number greater than "
       "0"},
      {"four",
       "error: invalid value 'four' for the setting TEST_THREADS: expected a whole number greater "
       "than 0"},
      {"-2",
       "error: invalid value '-2' for the setting TEST_THREADS: expected a whole number greater "
       "than 0"},
      {"2\n",
       "error: invalid value '2\\n' for the setting TEST_THREADS: expected a whole number greater "
       "than 0"},
  };
  for (const auto& [value, message] : cases) {
    // Options{} carries no thread count, so the setting is reached. If a bad value were skipped,
    // the 4 processors would give a count of 4 instead of an error.
    const auto count = harness::internal::resolve_worker_count(Options{}, with_setting(value, 4));
    ASSERT_FALSE(count) << value;
    EXPECT_EQ(count.error(), message);
  }
}

TEST(ResolveTimeLimits, DefaultsUnlessTheSettingSaysOtherwise) {
  // One Environment serves the whole test. Each assignment replaces the previous setting, so the
  // order of the blocks matters only in that the defaults are resolved before anything is set.
  Environment environment;
  const auto defaults = harness::internal::resolve_time_limits(environment);
  ASSERT_TRUE(defaults);
  // Comparing the text forms covers the limits of all kinds that the text writes, and a mismatch
  // prints both.
  EXPECT_EQ(harness::internal::time_limits_text(*defaults),
            harness::internal::time_limits_text(harness::internal::default_time_limits()));
  // The entry reads as kind, warning limit, critical limit: a warning at 1 ms and critical at 2 ms
  // for unit tests.
  environment.test_time_limits = "unit=1:2";
  const auto set = harness::internal::resolve_time_limits(environment);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->of(harness::TestKind::unit).critical, std::chrono::milliseconds(2));
  // The warning limit of 1000 is fine, but 10000000000000 is above the accepted maximum of
  // 9223372036854 ms. The number is well formed, so the error names the limit and the kind instead
  // of repeating the expected syntax.
  environment.test_time_limits = "integration=1000:10000000000000";
  const auto too_long = harness::internal::resolve_time_limits(environment);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(),
            "error: invalid value 'integration=1000:10000000000000' for the setting "
            "TEST_TIME_LIMITS: the critical limit of integration is larger than 9223372036854 "
            "milliseconds");
  // A third field that is not a number makes the whole entry malformed; it is not dropped to leave
  // a valid "unit=1:2".
  environment.test_time_limits = "unit=1:2:x";
  const auto bad_end_after = harness::internal::resolve_time_limits(environment);
  ASSERT_FALSE(bad_end_after);
  EXPECT_EQ(bad_end_after.error(),
            "error: invalid value 'unit=1:2:x' for the setting TEST_TIME_LIMITS: expected "
            "KIND=WARNING:CRITICAL[:END_AFTER] entries separated by commas, with KIND one of "
            "unit, integration, doc and other and the limits in whole milliseconds");
  environment.test_time_limits = "unit=1:2:3";
  const auto end_after = harness::internal::resolve_time_limits(environment);
  ASSERT_TRUE(end_after);
  EXPECT_EQ(end_after->of(harness::TestKind::unit).end_after, std::chrono::milliseconds(3));
  // Trailing white space is not trimmed. Only the start of the message is compared, up to the
  // escaped value, because the syntax text after it is checked in full above.
  environment.test_time_limits = "unit=1:2\n";
  const auto bad = harness::internal::resolve_time_limits(environment);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with(
      "error: invalid value 'unit=1:2\\n' for the setting TEST_TIME_LIMITS: expected "))
      << bad.error();
}

// --end-slow ends nothing without an end-after limit, so it is refused where none is given.
TEST(EndSlow, NeedsAnEndAfterLimitForEveryKindThatRuns) {
  // This general refusal applies when no kind at all has an end-after limit; the one below names a
  // single kind when some other kind has one.
  const std::string refused =
      "error: option '--end-slow' needs an end-after limit, but the setting TEST_TIME_LIMITS "
      "gives none (KIND=WARNING:CRITICAL:END_AFTER, e.g. integration=5000:30000:120000)";
  const auto refused_for = [](const std::string& kind) {
    return "error: option '--end-slow' needs an end-after limit for " + kind +
           " tests, but the setting TEST_TIME_LIMITS gives none for them (" + kind +
           "=WARNING:CRITICAL:END_AFTER)";
  };
  using enum harness::TestKind;
  // The list holds one kind per selected test, so it may repeat a kind or be empty. An error of
  // nullopt means the options are accepted.
  struct Case {
    bool end_slow;
    std::optional<std::string> setting;
    std::vector<harness::TestKind> kinds_to_run;
    std::optional<std::string> error;
  };
  // The general check comes first: with no end-after limit anywhere, even an empty run is refused,
  // while "unit=1:2:3" with nothing to run passes. After that the first kind lacking a limit is
  // reported, so integration, other, unit with only integration configured names other. A limit of
  // 0 still counts as given, as "doc=0:0:0" shows.
  const Case cases[] = {
      {false, std::nullopt, {integration}, std::nullopt},
      {false, "unit=1:2", {integration}, std::nullopt},
      {false, "unit=1:2:3", {integration}, std::nullopt},
      {true, std::nullopt, {integration}, refused},
      {true, std::nullopt, {}, refused},
      {true, "unit=1:2,integration=3:4", {integration}, refused},
      {true, "integration=3:4:5", {integration, integration}, std::nullopt},
      {true, "unit=1:2,doc=0:0:0", {doc_example}, std::nullopt},
      {true, "unit=1:2:3", {}, std::nullopt},
      {true, "unit=1:2:3", {unit, integration}, refused_for("integration")},
      {true, "integration=3:4:5", {integration, other, unit}, refused_for("other")},
      {true, "doc=1:2:3,integration=3:4:5", {doc_example, integration}, std::nullopt},
      {true, "integration=3:4:5", {doc_example}, refused_for("doc")},
  };
  for (const Case& c : cases) {
    Environment environment;
    environment.test_time_limits = c.setting;
    // The limits go through the real parser, so an unset setting brings in the defaults, which
    // hold no end-after limit and are therefore refused with --end-slow.
    const auto limits = harness::internal::resolve_time_limits(environment);
    ASSERT_TRUE(limits) << c.setting.value_or("(unset)");
    Options options;
    options.end_slow = c.end_slow;
    EXPECT_EQ(harness::internal::end_slow_error(options, *limits, c.kinds_to_run), c.error)
        << c.end_slow << " " << c.setting.value_or("(unset)") << " " << c.kinds_to_run.size();
  }
}

TEST(WithEnvironment, TheBuildSystemsSettingsFillWhatTheCommandLineLeavesOpen) {
  struct Case {
    const char* what;
    Options options;
    Environment environment;
    std::optional<harness::Shard> shard;
    std::optional<std::string> junit;
    std::vector<std::string> filters;
  };
  // Every field that the environment could fill is already set here, for the case in which the
  // command line must win.
  Options given;
  given.shard = harness::Shard{1, 3};
  given.junit = "mine.xml";
  given.filters = {"json"};
  // The arguments are, in order, the shard count, the shard index, the report file and the test
  // filter. All four are optional strings, so swapping two of them would still compile.
  const auto environment = [](std::optional<std::string> total, std::optional<std::string> index,
                              std::optional<std::string> xml, std::optional<std::string> only) {
    Environment e;
    e.test_total_shards = std::move(total);
    e.test_shard_index = std::move(index);
    e.xml_output_file = std::move(xml);
    e.testbridge_test_only = std::move(only);
    return e;
  };
  // Shard indexes count from 0, so "3" is the last of "4". An empty report file or filter counts
  // as unset. In the last case "bad" and "worse" would be errors if they were parsed, so success
  // shows that shard settings are not read once the command line gives a shard.
  const Case cases[] = {
      {"nothing set", {}, {}, std::nullopt, std::nullopt, {}},
      {"all set", {}, environment("4", "0", "out.xml", "prompt"), harness::Shard{0, 4}, "out.xml",
       {"prompt"}},
      {"last shard", {}, environment("4", "3", std::nullopt, std::nullopt), harness::Shard{3, 4},
       std::nullopt, {}},
      // Leading zeros count for nothing, in the index as in the count.
      {"zeros before the first index", {}, environment("03", "00", std::nullopt, std::nullopt),
       harness::Shard{0, 3}, std::nullopt, {}},
      {"zeros before another index", {}, environment("03", "02", std::nullopt, std::nullopt),
       harness::Shard{2, 3}, std::nullopt, {}},
      {"one shard, index with zeros", {}, environment("1", "000", std::nullopt, std::nullopt),
       harness::Shard{0, 1}, std::nullopt, {}},
      {"empty values", {}, environment(std::nullopt, std::nullopt, "", ""), std::nullopt,
       std::nullopt, {}},
      {"the command line wins", given, environment("bad", "worse", "out.xml", "prompt"),
       harness::Shard{1, 3}, "mine.xml", {"json"}},
  };
  for (const Case& c : cases) {
    const auto options = harness::internal::with_environment(c.options, c.environment);
    ASSERT_TRUE(options) << c.what << ": " << options.error();
    EXPECT_EQ(options->shard, c.shard) << c.what;
    EXPECT_EQ(options->junit, c.junit) << c.what;
    EXPECT_EQ(options->filters, c.filters) << c.what;
  }
}

TEST(WithEnvironment, RefusesBadShardSettingsNamingThem) {
  // The count is judged before the index, whose limit depends on it. An index equal to the count
  // is already out of range, and "002" is 2 after its zeros are dropped. An index too large for
  // the number type gets the ordinary range message, while a count that large gets its own. One of
  // the two settings without the other is refused.
  const std::tuple<std::optional<std::string>, std::optional<std::string>, std::string> cases[] = {
      {"0", "0",
       "error: invalid value '0' for the setting TEST_TOTAL_SHARDS: expected a whole number "
       "greater than 0"},
      {"two", "0",
       "error: invalid value 'two' for the setting TEST_TOTAL_SHARDS: expected a whole number "
       "greater than 0"},
      {"2", "2",
       "error: invalid value '2' for the setting TEST_SHARD_INDEX: expected a whole number less "
       "than TEST_TOTAL_SHARDS (2)"},
      {"2", "-1",
       "error: invalid value '-1' for the setting TEST_SHARD_INDEX: expected a whole number less "
       "than TEST_TOTAL_SHARDS (2)"},
      {"2", "",
       "error: invalid value '' for the setting TEST_SHARD_INDEX: expected a whole number less "
       "than TEST_TOTAL_SHARDS (2)"},
      {"2", "002",
       "error: invalid value '002' for the setting TEST_SHARD_INDEX: expected a whole number less "
       "than TEST_TOTAL_SHARDS (2)"},
      {"2", " 0",
       "error: invalid value ' 0' for the setting TEST_SHARD_INDEX: expected a whole number less "
       "than TEST_TOTAL_SHARDS (2)"},
      {"2", "99999999999999999999999",
       "error: invalid value '99999999999999999999999' for the setting TEST_SHARD_INDEX: expected "
       "a whole number less than TEST_TOTAL_SHARDS (2)"},
      {"00", "0",
       "error: invalid value '00' for the setting TEST_TOTAL_SHARDS: expected a whole number "
       "greater than 0"},
      {"99999999999999999999999", "0",
       "error: invalid value '99999999999999999999999' for the setting TEST_TOTAL_SHARDS: the "
       "number is larger than 18446744073709551615"},
      {"2", std::nullopt, "error: the setting TEST_TOTAL_SHARDS is set, but TEST_SHARD_INDEX is not"},
      {std::nullopt, "1", "error: the setting TEST_SHARD_INDEX is set, but TEST_TOTAL_SHARDS is not"},
  };
  for (const auto& [total, index, message] : cases) {
    Environment environment;
    environment.test_total_shards = total;
    environment.test_shard_index = index;
    // Options{} has no shard of its own; with one, these settings would be ignored and no error
    // would come back.
    const auto options = harness::internal::with_environment(Options{}, environment);
    ASSERT_FALSE(options) << message;
    EXPECT_EQ(options.error(), message);
  }
}

TEST(CaptureEnabled, OffByOptionOrByAnySettingButZero) {
  struct Case {
    bool nocapture;
    std::optional<std::string> setting;
    bool expected;
  };
  // The setting is compared as text, not as a number: only exactly "0" leaves capture on, so "00"
  // and an empty value both turn it off. The option wins in one direction only, as a setting of
  // "0" cannot turn capture back on.
  const Case cases[] = {
      {false, std::nullopt, true}, {false, "0", true},   {false, "1", false},
      {false, "", false},          {false, "no", false}, {false, "00", false},
      {true, std::nullopt, false}, {true, "0", false},
  };
  for (const Case& c : cases) {
    Options options;
    options.nocapture = c.nocapture;
    Environment environment;
    environment.test_nocapture = c.setting;
    EXPECT_EQ(harness::internal::capture_enabled(options, environment), c.expected)
        << c.nocapture << " " << c.setting.value_or("(unset)");
  }
}

TEST(ColorWanted, AutoMeansATerminalWithoutNoColor) {
  struct Case {
    ColorChoice choice;
    bool terminal;
    std::optional<std::string> no_color;
    bool expected;
  };
  // The terminal and NO_COLOR matter only for the automatic choice; always gives colour even with
  // no terminal and NO_COLOR set to "1".
  const Case cases[] = {
      {ColorChoice::automatic, true, std::nullopt, true},
      {ColorChoice::automatic, false, std::nullopt, false},
      {ColorChoice::automatic, true, "1", false},
      {ColorChoice::automatic, true, "", true},  // an empty NO_COLOR counts as unset
      {ColorChoice::always, false, "1", true},
      {ColorChoice::always, false, std::nullopt, true},
      {ColorChoice::never, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Environment environment;
    environment.stdout_is_terminal = c.terminal;
    environment.no_color = c.no_color;
    EXPECT_EQ(harness::internal::color_wanted(c.choice, environment), c.expected)
        << static_cast<int>(c.choice) << " " << c.terminal << " " << c.no_color.value_or("(unset)");
  }
}

// Each setting is found by its own row, and no two rows name one variable.
TEST(SettingTable, EverySettingHasOneRowOfItsOwn) {
  using harness::internal::Setting;
  const auto rows = harness::internal::setting_rows();
  std::set<std::string_view> names;
  for (const auto& row : rows) {
    // Addresses are compared, so the lookup has to return the very row in the table, not an equal
    // copy or another row with the same content.
    EXPECT_EQ(&harness::internal::setting_row(row.setting), &row) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_FALSE(row.name.empty());
  }
  // This takes testbridge_test_only as the last enumerator, with values counted from 0. A setting
  // added after it makes the check fail until this line names the new last one.
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(Setting::testbridge_test_only) + 1);
  EXPECT_EQ(harness::internal::setting_name(Setting::xml_output_file), "XML_OUTPUT_FILE");
}

// A row's place in Environment is the one that the decisions read: a value put where the row
// says is what the TEST_THREADS decision sees.
TEST(SettingTable, RowsPointAtTheirOwnValues) {
  for (const auto& row : harness::internal::setting_rows()) {
    // A fresh Environment for each row keeps values set through earlier rows out of the count.
    Environment environment;
    // Constructed in place: GCC 12 at -O3 warns falsely (-Wrestrict) about assigning the literal.
    (environment.*row.value).emplace("5");
    // The value was written through one row and is looked for through every row. If two rows
    // pointed at the same member, both would see it and the count would be 2.
    std::size_t set = 0;
    for (const auto& other : harness::internal::setting_rows()) {
      if ((environment.*other.value).has_value()) ++set;
    }
    EXPECT_EQ(set, 1U) << row.name;
  }
  // The loop above cannot tell whether a row points at the right member, only that no two share
  // one. Here the value written through the test_threads row must reach the worker count, where
  // "5" becomes 5.
  Environment environment;
  (environment.*harness::internal::setting_row(harness::internal::Setting::test_threads).value)
      .emplace("5");
  EXPECT_EQ(harness::internal::resolve_worker_count(Options{}, environment), 5U);
}

// The enum and the rows come from one list: each Setting finds its own row, by its place in the
// enum, and no two rows name one variable.
TEST(SettingTable, EverySettingFindsItsOwnRow) {
  std::set<std::string_view> names;
  for (const auto& row : harness::internal::setting_rows()) {
    EXPECT_EQ(&harness::internal::setting_row(row.setting), &row) << row.name;
    EXPECT_EQ(harness::internal::setting_name(row.setting), row.name);
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
  }
  EXPECT_EQ(harness::internal::setting_name(harness::internal::Setting::testbridge_test_only),
            "TESTBRIDGE_TEST_ONLY");
  // The number of settings is fixed here, so adding or removing one means changing this line too.
  EXPECT_EQ(names.size(), 10U);
}

}  // namespace
