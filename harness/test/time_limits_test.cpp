// Time limits per kind of test: the defaults, the setting that changes them and how a time
// compares with them.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "execution/deadline_scope.hpp"
#include "options/time_limits.hpp"

namespace {

using namespace std::chrono_literals;
using harness::TestKind;
using harness::internal::parse_time_limits;
using harness::internal::Pace;
using harness::internal::pace_of;
using harness::internal::TimeLimit;

// Within a kind the warning limit comes strictly before the critical one. Across kinds, a unit
// test turns critical (1000 ms) before an integration test would even be warned about (5000 ms).
TEST(TimeLimits, DefaultsGrowFromUnitToIntegrationTests) {
  const auto limits = harness::internal::default_time_limits();
  for (const TestKind kind :
       {TestKind::unit, TestKind::integration, TestKind::doc_example, TestKind::other}) {
    EXPECT_LT(limits.of(kind).warning, limits.of(kind).critical) << static_cast<int>(kind);
  }
  EXPECT_LT(limits.of(TestKind::unit).critical, limits.of(TestKind::integration).warning);
  // The text has the setting's own form, with the kinds in a fixed order, so a changed default has
  // to be changed here too.
  EXPECT_EQ(harness::internal::time_limits_text(limits),
            "unit=200:1000,integration=5000:30000,doc=500:2000,other=2000:10000");
}

TEST(TimeLimits, TheSettingChangesTheKindsItNamesOnly) {
  // The entries are deliberately not in the order of the defaults: each finds its kind by name,
  // not by position.
  const auto limits = parse_time_limits("integration=500:1000,unit=50:100");
  ASSERT_TRUE(limits) << limits.error();
  EXPECT_EQ(limits->of(TestKind::integration).warning, 500ms);
  EXPECT_EQ(limits->of(TestKind::integration).critical, 1000ms);
  EXPECT_EQ(limits->of(TestKind::unit).warning, 50ms);
  EXPECT_EQ(limits->of(TestKind::unit).critical, 100ms);
  // Kinds that the setting leaves out keep their default limits instead of becoming zero or empty.
  const auto defaults = harness::internal::default_time_limits();
  EXPECT_EQ(limits->of(TestKind::doc_example).critical, defaults.of(TestKind::doc_example).critical);
  EXPECT_EQ(limits->of(TestKind::other).warning, defaults.of(TestKind::other).warning);

  // Zero is a valid limit, and the two limits may be equal: only a warning above its critical
  // limit is refused.
  const auto zero = parse_time_limits("doc=0:0");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->of(TestKind::doc_example).critical, 0ms);
  const auto equal = parse_time_limits("other=7:7");
  ASSERT_TRUE(equal);
  EXPECT_EQ(equal->of(TestKind::other).warning, 7ms);
}

TEST(TimeLimits, RefusesAMalformedSettingWithTheReason) {
  // Where a text has several faults, the rows fix which one is reported. A bad shape wins over a
  // number that is too large ("unit=x:999..."), and a number that is too large wins over the order
  // of the limits ("unit=999...:1"). Digits that overflow 64 bits count as too large, not as
  // malformed. 9223372036855 is the first value refused for its size. Kinds match exactly, without
  // trimming or folding case.
  const std::pair<const char*, const char*> cases[] = {
      {"", "expected KIND=WARNING:CRITICAL"},
      {"unit", "expected KIND=WARNING:CRITICAL"},
      {"unit=5", "expected KIND=WARNING:CRITICAL"},
      {"unit:5=6", "expected KIND=WARNING:CRITICAL"},
      {"unit=5:", "expected KIND=WARNING:CRITICAL"},
      {"unit=:5", "expected KIND=WARNING:CRITICAL"},
      {"unit=-1:5", "expected KIND=WARNING:CRITICAL"},
      {"unit=1.5:5", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:9:10", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5::", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:x", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:-9", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:9.5", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5: 9", "expected KIND=WARNING:CRITICAL"},
      {"unit=:5:9", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:9,doc", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:x9223372036855", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5,", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5,,doc=1:2", "expected KIND=WARNING:CRITICAL"},
      {" unit=1:5", "unknown kind ' unit'"},
      {"Unit=1:5", "unknown kind 'Unit'"},
      {"doc_example=1:5", "unknown kind 'doc_example'"},
      {"unit=9:5", "the warning limit of unit is above its critical limit"},
      {"unit=9:5:20", "the warning limit of unit is above its critical limit"},
      {"unit=1:9:5", "the critical limit of unit is above its end-after limit"},
      {"doc=1:2:3,doc=1:2", "the kind doc is given more than once"},
      {"integration=1:2:9223372036855",
       "the end-after limit of integration is larger than 9223372036854 milliseconds"},
      {"unit=1:5,unit=2:6", "the kind unit is given more than once"},
      {"unit=x:99999999999999999999999", "expected KIND=WARNING:CRITICAL"},
      {"unit=99999999999999999999999:1",
       "the warning limit of unit is larger than 9223372036854 milliseconds"},
      {"integration=1000:10000000000000",
       "the critical limit of integration is larger than 9223372036854 milliseconds"},
      {"doc=9223372036855:9223372036855",
       "the warning limit of doc is larger than 9223372036854 milliseconds"},
      {"unit=1:2,other=1:9223372036855",
       "the critical limit of other is larger than 9223372036854 milliseconds"},
  };
  for (const auto& [text, reason] : cases) {
    const auto limits = parse_time_limits(text);
    // This has to stop the test on success, because error() may be read only when there is no
    // value.
    ASSERT_FALSE(limits) << text;
    // Only the start is compared, so a message may go on after the reason.
    EXPECT_TRUE(limits.error().starts_with(reason)) << text << ": " << limits.error();
  }
}

// The third field of an entry is its kind's end-after limit; a kind has one only where the setting
// gives it, also when the entry gives the other two.
TEST(TimeLimits, TheThirdFieldGivesItsKindAnEndAfterLimit) {
  using Limits = std::array<std::optional<std::chrono::milliseconds>, 4>;  // by TestKind
  // The limits are listed in the order unit, integration, doc, other, and {} means that no kind
  // has one. Leading zeros are taken here as well: 0300 is 300 ms.
  const std::pair<const char*, Limits> cases[] = {
      {"integration=5000:30000:120000", {std::nullopt, 120000ms, std::nullopt, std::nullopt}},
      {"integration=5000:30000", {}},
      {"unit=0:0:0", {0ms, std::nullopt, std::nullopt, std::nullopt}},
      {"doc=7:7:7,other=1:2", {std::nullopt, std::nullopt, 7ms, std::nullopt}},
      {"other=1:2:0300,unit=1:2:9223372036854",
       {harness::internal::longest_time_limit, std::nullopt, std::nullopt, 300ms}},
      {"unit=1:2:3,integration=4:5:6,doc=7:8:9,other=10:11:12", {3ms, 6ms, 9ms, 12ms}},
  };
  for (const auto& [text, end_after] : cases) {
    const auto limits = parse_time_limits(text);
    ASSERT_TRUE(limits) << text << ": " << limits.error();
    for (const TestKind kind :
         {TestKind::unit, TestKind::integration, TestKind::doc_example, TestKind::other}) {
      // The enumerator's value is the index into the array, so reordering TestKind would need the
      // rows above reordered too.
      EXPECT_EQ(limits->of(kind).end_after, end_after[static_cast<std::size_t>(kind)])
          << text << ", kind " << static_cast<int>(kind);
    }
    // The one row without a third field is the one where no kind may report an end-after limit.
    // Wrapping the literal in a string_view makes this compare characters, not pointers.
    EXPECT_EQ(limits->any_end_after(), text != std::string_view("integration=5000:30000")) << text;
  }
  const auto three = parse_time_limits("integration=5000:30000:120000");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->of(TestKind::integration).warning, 5000ms);
  EXPECT_EQ(three->of(TestKind::integration).critical, 30000ms);
  // The third field is written just for the kind that has it, so the other entries keep their
  // two-field form.
  EXPECT_EQ(harness::internal::time_limits_text(*three),
            "unit=200:1000,integration=5000:30000:120000,doc=500:2000,other=2000:10000");
  EXPECT_FALSE(harness::internal::default_time_limits().any_end_after());
}

TEST(TimeLimits, TakesLeadingZeros) {
  // The numbers are decimal whatever their leading zeros: 0010 is 10, not octal 8.
  const auto limits = parse_time_limits("unit=007:0010,doc=00:00");
  ASSERT_TRUE(limits) << limits.error();
  EXPECT_EQ(limits->of(TestKind::unit).warning, 7ms);
  EXPECT_EQ(limits->of(TestKind::unit).critical, 10ms);
  EXPECT_EQ(limits->of(TestKind::doc_example).critical, 0ms);
}

// The longest limit is the longest whose nanoseconds fit a signed 64-bit count.
TEST(TimeLimits, TakesLimitsUpToTheLongestWithoutWrappingAround) {
  // A signed 64-bit count ends at 9223372036854775807 ns, which is 9223372036854 whole
  // milliseconds and 775807 ns over.
  EXPECT_EQ(harness::internal::longest_time_limit, 9223372036854ms);
  const auto longest = parse_time_limits("integration=1000:9223372036854");
  ASSERT_TRUE(longest) << longest.error();
  const TimeLimit& limit = longest->of(TestKind::integration);
  EXPECT_EQ(limit.critical, harness::internal::longest_time_limit);
  // Compared in nanoseconds without wrapping around: an hour is past the warning limit only.
  EXPECT_EQ(pace_of(1h, limit), Pace::slow);
  // The largest duration is still 775807 ns past the longest limit, so it counts as very slow.
  EXPECT_EQ(pace_of(std::chrono::nanoseconds::max(), limit), Pace::very_slow);
}

// A test's deadline is its start plus its end-after limit; one too far away for the clock is the
// clock's last moment, not a wrapped-around time in the past.
TEST(TimeLimits, ADeadlineTooFarForTheClockIsItsLastMoment) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(harness::internal::deadline_after(start, 250ms), start + 250ms);
  EXPECT_EQ(harness::internal::deadline_after(start, 0ms), start);
  // With a clock that counts nanoseconds in 64 bits, a start more than 775807 ns after its epoch
  // has no room left for the longest limit, so the sum has to be clamped.
  EXPECT_EQ(harness::internal::deadline_after(start, harness::internal::longest_time_limit),
            Clock::time_point::max());
  // The cast rounds down to whole milliseconds, so start + room may fall just short of the clock's
  // last moment. A limit of exactly room is nevertheless expected to give that last moment; one
  // millisecond less gives the exact sum.
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() -
                                                                          start);
  EXPECT_EQ(harness::internal::deadline_after(start, room), Clock::time_point::max());
  EXPECT_EQ(harness::internal::deadline_after(start, room - 1ms), start + (room - 1ms));
}

TEST(TimeLimits, OnlyATimeStrictlyPastALimitCounts) {
  // The durations are in nanoseconds and the limits in milliseconds, so one nanosecond past a
  // limit must already count: 10 ms is normal, 10 ms + 1 ns is slow. Rounding the duration to
  // milliseconds first would lose that.
  const TimeLimit limit{10ms, 20ms};
  const std::pair<std::chrono::nanoseconds, Pace> cases[] = {
      {0ns, Pace::normal},       {10ms, Pace::normal},    {10ms + 1ns, Pace::slow},
      {20ms, Pace::slow},        {20ms + 1ns, Pace::very_slow}, {1h, Pace::very_slow},
  };
  for (const auto& [duration, pace] : cases) {
    EXPECT_EQ(pace_of(duration, limit), pace) << duration.count();
  }
}

// These are the names that parse_time_limits accepts. The one that differs from its enumerator is
// "doc": "doc_example" is refused above as an unknown kind.
TEST(TimeLimits, KindsAreSpelledAsTheSettingSpellsThem) {
  EXPECT_EQ(harness::internal::kind_name(TestKind::unit), "unit");
  EXPECT_EQ(harness::internal::kind_name(TestKind::integration), "integration");
  EXPECT_EQ(harness::internal::kind_name(TestKind::doc_example), "doc");
  EXPECT_EQ(harness::internal::kind_name(TestKind::other), "other");
}

}  // namespace
