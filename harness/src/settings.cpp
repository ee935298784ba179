// Settings from the environment, and how they combine with the command line.
#include "settings.hpp"

#include "console.hpp"
#include "number.hpp"
#include "platform.hpp"
#include "text.hpp"

namespace harness::internal {

// Collects the settings that come from outside the command line and decides how they combine with
// it. The snapshot taken here holds raw text plus the processor count and whether standard output
// is a terminal; nothing is parsed or rejected yet. The functions below take that snapshot as a
// parameter instead of asking the system again, so a caller can hand them a made-up one. Malformed
// thread, time limit and shard settings come back as error text for the caller to report. Where an
// option and a variable cover the same thing, the option is looked at first.
Environment read_environment() {
  Environment environment;
  environment.test_threads = environment_variable("TEST_THREADS");
  environment.test_nocapture = environment_variable("TEST_NOCAPTURE");
  environment.no_color = environment_variable("NO_COLOR");
  environment.test_time_limits = environment_variable("TEST_TIME_LIMITS");
  environment.test_total_shards = environment_variable("TEST_TOTAL_SHARDS");
  environment.test_shard_index = environment_variable("TEST_SHARD_INDEX");
  environment.test_shard_status_file = environment_variable("TEST_SHARD_STATUS_FILE");
  environment.xml_output_file = environment_variable("XML_OUTPUT_FILE");
  environment.test_premature_exit_file = environment_variable("TEST_PREMATURE_EXIT_FILE");
  environment.testbridge_test_only = environment_variable("TESTBRIDGE_TEST_ONLY");
  environment.processors = processor_count();
  environment.stdout_is_terminal = is_terminal(Stream::out);
  return environment;
}

// A count of 0 means the system gave no answer, and a run still needs one worker, so 0 becomes 1
// while 8 stays 8.
std::size_t default_worker_count(unsigned processors) { return processors > 0 ? processors : 1; }

// The first source present wins: the option, then TEST_THREADS, then the processor count. A
// TEST_THREADS that does not parse is an error, not a reason to fall back to the processors, but
// with the option given it is not even read.
std::expected<std::size_t, std::string> resolve_worker_count(const Options& options,
                                                             const Environment& environment) {
  if (options.test_threads) return *options.test_threads;
  if (environment.test_threads) {
    auto count = parse_worker_count(*environment.test_threads);
    if (!count) {
      return std::unexpected("error: invalid value " + quote_text(*environment.test_threads, '\'') +
                             " for the setting TEST_THREADS: " + count.error());
    }
    return *count;
  }
  return default_worker_count(environment.processors);
}

// No option takes part here: the variable replaces the defaults, and text that does not parse ends
// in an error, not in the defaults.
std::expected<TimeLimits, std::string> resolve_time_limits(const Environment& environment) {
  if (!environment.test_time_limits) return default_time_limits();
  auto limits = parse_time_limits(*environment.test_time_limits);
  if (!limits) {
    return std::unexpected("error: invalid value " +
                           quote_text(*environment.test_time_limits, '\'') +
                           " for the setting TEST_TIME_LIMITS: " + limits.error());
  }
  return *limits;
}

namespace {

std::string invalid_setting(std::string_view name, std::string_view value,
                            std::string_view reason) {
  return "error: invalid value " + quote_text(value, '\'') + " for the setting " +
         std::string(name) + ": " + std::string(reason);
}

// Expects at least one of the two variables to be set, which with_environment checks first; that
// is why a missing total can be reported as an index standing alone.
std::expected<Shard, std::string> shard_from(const Environment& environment) {
  if (!environment.test_total_shards) {
    return std::unexpected("error: the setting TEST_SHARD_INDEX is set, but TEST_TOTAL_SHARDS is not");
  }
  if (!environment.test_shard_index) {
    return std::unexpected("error: the setting TEST_TOTAL_SHARDS is set, but TEST_SHARD_INDEX is not");
  }
  const auto count = parse_worker_count(*environment.test_total_shards);
  if (!count) return std::unexpected(invalid_setting("TEST_TOTAL_SHARDS", *environment.test_total_shards, count.error()));
  const std::string& index_text = *environment.test_shard_index;
  // The index counts from 0, so the largest one a count of shards has is one less than it.
  const auto index = parse_whole_number(index_text, *count - 1);
  // With a total of 4 the limit passed is 3, so index 3 is accepted and index 4 gives "expected a
  // whole number less than TEST_TOTAL_SHARDS (4)".
  if (!index) {
    return std::unexpected(invalid_setting("TEST_SHARD_INDEX", index_text,
                                           "expected a whole number less than TEST_TOTAL_SHARDS (" +
                                               std::to_string(*count) + ")"));
  }
  return Shard{static_cast<std::size_t>(*index), *count};
}

// Treats a variable that is set but empty like one that is unset, so an empty value adds neither a
// report path nor an empty filter.
bool given(const std::optional<std::string>& setting) { return setting && !setting->empty(); }

}  // namespace

std::expected<Options, std::string> with_environment(Options options,
                                                     const Environment& environment) {
  // One variable is enough to enter, so that half a pair is reported instead of silently running
  // every test. A shard from the command line skips both variables, even malformed ones.
  if (!options.shard && (environment.test_total_shards || environment.test_shard_index)) {
    auto shard = shard_from(environment);
    if (!shard) return std::unexpected(std::move(shard.error()));
    options.shard = *shard;
  }
  if (!options.junit && given(environment.xml_output_file)) options.junit = environment.xml_output_file;
  // The variable's filter is used only when the command line gave none; the two are not merged.
  if (options.filters.empty() && given(environment.testbridge_test_only)) {
    options.filters.push_back(*environment.testbridge_test_only);
  }
  return options;
}

// Any value of TEST_NOCAPTURE other than exactly "0" turns capture off, the empty string included.
bool capture_enabled(const Options& options, const Environment& environment) {
  if (options.nocapture) return false;
  return !environment.test_nocapture || *environment.test_nocapture == "0";
}

bool color_wanted(ColorChoice choice, const Environment& environment) {
  switch (choice) {
    case ColorChoice::always:
      return true;
    case ColorChoice::never:
      return false;
    case ColorChoice::automatic:
      break;
  }
  // An empty NO_COLOR does not count as set. It matters only for the automatic choice, since the
  // other two have returned by now.
  const bool no_color = environment.no_color && !environment.no_color->empty();
  return environment.stdout_is_terminal && !no_color;
}

}  // namespace harness::internal
