// The time limits of each kind of test: a test slower than its kind's warning limit is slow, one
// slower than the critical limit very slow (and, under --fail-slow, failed), and one still running
// at its end-after limit is ended and failed under --end-slow. The limits come from defaults and
// the setting TEST_TIME_LIMITS, e.g. "integration=500:1000,unit=50:100:2000".
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "harness/harness.hpp"

namespace harness::internal {

// The longest limit the setting takes: durations are compared in nanoseconds, so a limit must
// fit a count of them (about 292 years).
inline constexpr std::chrono::milliseconds longest_time_limit =
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max());

// How a test's time compares with the limits of its kind.
enum class Pace : std::uint8_t { normal, slow, very_slow };

struct TimeLimit {
  std::chrono::milliseconds warning{};
  std::chrono::milliseconds critical{};
  // Only where the setting gives one: how long a test may run at all is the user's to say, for
  // the machine the tests run on.
  std::optional<std::chrono::milliseconds> end_after{};
};

struct TimeLimits {
  std::array<TimeLimit, 4> by_kind{};  // indexed by TestKind
  const TimeLimit& of(TestKind kind) const;
  TimeLimit& of(TestKind kind);
  // Whether any kind has an end-after limit.
  bool any_end_after() const;
};

// The kind as the setting and the JSON listing spell it: unit, integration, doc or other.
std::string_view kind_name(TestKind kind);

TimeLimits default_time_limits();

// The defaults in the setting's own form, for the usage text.
std::string time_limits_text(const TimeLimits& limits);

// Entries KIND=WARNING:CRITICAL or KIND=WARNING:CRITICAL:END_AFTER (milliseconds, whole numbers up
// to longest_time_limit, WARNING <= CRITICAL <= END_AFTER) separated by commas; a kind left out
// keeps its default, and an entry without END_AFTER gives its kind none. The error says what is
// wrong with the text.
std::expected<TimeLimits, std::string> parse_time_limits(std::string_view text);

// Strictly longer than a limit is past it.
Pace pace_of(std::chrono::nanoseconds duration, const TimeLimit& limit);

}  // namespace harness::internal
