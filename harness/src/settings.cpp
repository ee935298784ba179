// Settings from the environment, and how they combine with the command line.
#include "settings.hpp"

#include "console.hpp"
#include "platform.hpp"
#include "text.hpp"

namespace harness::internal {

Environment read_environment() {
  Environment environment;
  environment.test_threads = environment_variable("TEST_THREADS");
  environment.test_nocapture = environment_variable("TEST_NOCAPTURE");
  environment.no_color = environment_variable("NO_COLOR");
  environment.test_time_limits = environment_variable("TEST_TIME_LIMITS");
  environment.processors = processor_count();
  environment.stdout_is_terminal = is_terminal(Stream::out);
  return environment;
}

std::size_t default_worker_count(unsigned processors) { return processors > 0 ? processors : 1; }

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
  const bool no_color = environment.no_color && !environment.no_color->empty();
  return environment.stdout_is_terminal && !no_color;
}

}  // namespace harness::internal
