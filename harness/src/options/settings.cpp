// Settings from the environment, and how they combine with the command line.
#include "options/settings.hpp"

#include "base/environment.hpp"
#include "base/escape.hpp"
#include "options/option_table.hpp"
#include "system/console.hpp"
#include "system/platform.hpp"
#include "text/number.hpp"

namespace harness::internal {

Environment read_environment() {
  Environment environment;
  for (const SettingRow& row : setting_rows()) {
    // The row's member pointer picks the field to fill, so a new entry in HARNESS_SETTINGS is read
    // without a change here. The temporary string supplies the terminating null that a string_view
    // does not promise.
    environment.*row.value = base::environment_variable(std::string(row.name).c_str());
  }
  environment.processors = processor_count();
  environment.stdout_is_terminal = is_terminal(Stream::out);
  return environment;
}

std::string invalid_setting(Setting setting, std::string_view value, std::string_view reason) {
  return "error: invalid value " + base::quote_text(value, '\'') + " for the setting " +
         std::string(setting_name(setting)) + ": " + std::string(reason);
}

// A reported count of 0 becomes 1, so the result is at least one worker.
std::size_t default_worker_count(unsigned processors) { return processors > 0 ? processors : 1; }

std::expected<std::size_t, std::string> resolve_worker_count(const Options& options,
                                                             const Environment& environment) {
  // The option returns before TEST_THREADS is parsed, so a malformed TEST_THREADS is no error when
  // --test-threads is given.
  if (options.test_threads) return *options.test_threads;
  if (environment.test_threads) {
    auto count = parse_count(*environment.test_threads);
    if (!count) {
      return std::unexpected(
          invalid_setting(Setting::test_threads, *environment.test_threads, count.error()));
    }
    return *count;
  }
  return default_worker_count(environment.processors);
}

std::expected<TimeLimits, std::string> resolve_time_limits(const Environment& environment) {
  // Only an unset variable gives the plain defaults. One that is set but empty goes to the parser,
  // which refuses it because it has no '='.
  if (!environment.test_time_limits) return default_time_limits();
  auto limits = parse_time_limits(*environment.test_time_limits);
  if (!limits) {
    return std::unexpected(
        invalid_setting(Setting::test_time_limits, *environment.test_time_limits, limits.error()));
  }
  return *limits;
}

// An empty result means there is nothing to object to, which includes every run without
// --end-slow.
std::optional<std::string> end_slow_error(const Options& options, const TimeLimits& limits,
                                          std::span<const TestKind> kinds_to_run) {
  if (!options.end_slow) return std::nullopt;
  const std::string needs =
      "error: option '" + std::string(option_row(OptionId::end_slow).long_name) +
      "' needs an end-after limit";
  const std::string setting = std::string(setting_name(Setting::test_time_limits));
  // This comes before the look at the kinds, so it refuses even when kinds_to_run is empty.
  if (!limits.any_end_after()) {
    return needs + ", but the setting " + setting +
           " gives none (KIND=WARNING:CRITICAL:END_AFTER, e.g. integration=5000:30000:120000)";
  }
  // With "unit=200:1000:5000" and both unit and integration tests to run, unit passes and the
  // message names integration. Kinds that are not going to run may lack the limit.
  for (const TestKind kind : kinds_to_run) {
    if (limits.of(kind).end_after) continue;
    const std::string name(kind_name(kind));
    return needs + " for " + name + " tests, but the setting " + setting +
           " gives none for them (" + name + "=WARNING:CRITICAL:END_AFTER)";
  }
  return std::nullopt;
}

namespace {

// "error: the setting TEST_SHARD_INDEX is set, but TEST_TOTAL_SHARDS is not"
std::string set_without(Setting set, Setting missing) {
  return "error: the setting " + std::string(setting_name(set)) + " is set, but " +
         std::string(setting_name(missing)) + " is not";
}

// Expects at least one of the two shard settings to be set, as with_environment checks before the
// call. That is why a missing total can be reported as "the index is set, but the total is not".
std::expected<Shard, std::string> shard_from(const Environment& environment) {
  if (!environment.test_total_shards) {
    return std::unexpected(set_without(Setting::test_shard_index, Setting::test_total_shards));
  }
  if (!environment.test_shard_index) {
    return std::unexpected(set_without(Setting::test_total_shards, Setting::test_shard_index));
  }
  // The count has to be at least 1, because the bound for the index below is one less and would
  // wrap at 0.
  const auto count = parse_count(*environment.test_total_shards);
  if (!count) {
    return std::unexpected(
        invalid_setting(Setting::test_total_shards, *environment.test_total_shards, count.error()));
  }
  const std::string& index_text = *environment.test_shard_index;
  // The index counts from 0, so the largest one a count of shards has is one less than it.
  const auto index = parse_whole_number(index_text, *count - 1);
  // One message serves for a malformed index and for one that is too large: with 3 shards, 0 to 2
  // are accepted, and both "3" and "x" are told to be less than TEST_TOTAL_SHARDS (3).
  if (!index) {
    return std::unexpected(invalid_setting(
        Setting::test_shard_index, index_text,
        "expected a whole number less than " +
            std::string(setting_name(Setting::test_total_shards)) + " (" +
            std::to_string(*count) + ")"));
  }
  return Shard{static_cast<std::size_t>(*index), *count};
}

// For settings where an empty value means the same as an unset one. The shard settings,
// TEST_NOCAPTURE and TEST_TIME_LIMITS do not go through it.
bool given(const std::optional<std::string>& setting) { return setting && !setting->empty(); }

}  // namespace

std::expected<Options, std::string> with_environment(Options options,
                                                     const Environment& environment) {
  // Tests for presence, not for content, so an empty shard variable still counts as set and is
  // judged by shard_from. With --shard given, neither variable is looked at, and bad values in
  // them cause no error.
  if (!options.shard && (environment.test_total_shards || environment.test_shard_index)) {
    auto shard = shard_from(environment);
    if (!shard) return std::unexpected(std::move(shard.error()));
    options.shard = *shard;
  }
  if (!options.junit && given(environment.xml_output_file)) options.junit = environment.xml_output_file;
  // The added text is an ordinary filter from here on, so select_tests applies --exact to it too.
  // Any filter on the command line replaces it; the two are not combined.
  if (options.filters.empty() && given(environment.testbridge_test_only)) {
    options.filters.push_back(*environment.testbridge_test_only);
  }
  return options;
}

bool capture_enabled(const Options& options, const Environment& environment) {
  if (options.nocapture) return false;
  // A variable that is set but empty differs from "0" and so turns capture off.
  return !environment.test_nocapture || *environment.test_nocapture == "0";
}

// An explicit always or never returns before the terminal and NO_COLOR are considered. For
// automatic, any text in NO_COLOR turns colour off, even "0".
bool color_wanted(ColorChoice choice, const Environment& environment) {
  switch (choice) {
    case ColorChoice::always:
      return true;
    case ColorChoice::never:
      return false;
    case ColorChoice::automatic:
      break;
  }
  return environment.stdout_is_terminal && !given(environment.no_color);
}

std::optional<std::string> file_setting(const std::optional<std::string>& setting) {
  return given(setting) ? setting : std::nullopt;
}

}  // namespace harness::internal
