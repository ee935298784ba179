// Time limits per kind of test: the defaults, the setting that changes them and how a time
// compares with them.
#include <gtest/gtest.h>

#include "time_limits.hpp"

namespace {

using namespace std::chrono_literals;
using harness::TestKind;
using harness::internal::parse_time_limits;
using harness::internal::Pace;
using harness::internal::pace_of;
using harness::internal::TimeLimit;

TEST(TimeLimits, DefaultsGrowFromUnitToIntegrationTests) {
  const auto limits = harness::internal::default_time_limits();
  for (const TestKind kind :
       {TestKind::unit, TestKind::integration, TestKind::doc_example, TestKind::other}) {
    EXPECT_LT(limits.of(kind).warning, limits.of(kind).critical) << static_cast<int>(kind);
  }
  EXPECT_LT(limits.of(TestKind::unit).critical, limits.of(TestKind::integration).warning);
  EXPECT_EQ(harness::internal::time_limits_text(limits),
            "unit=200:1000,integration=5000:30000,doc=500:2000,other=2000:10000");
}

TEST(TimeLimits, TheSettingChangesTheKindsItNamesOnly) {
  const auto limits = parse_time_limits("integration=500:1000,unit=50:100");
  ASSERT_TRUE(limits) << limits.error();
  EXPECT_EQ(limits->of(TestKind::integration).warning, 500ms);
  EXPECT_EQ(limits->of(TestKind::integration).critical, 1000ms);
  EXPECT_EQ(limits->of(TestKind::unit).warning, 50ms);
  EXPECT_EQ(limits->of(TestKind::unit).critical, 100ms);
  const auto defaults = harness::internal::default_time_limits();
  EXPECT_EQ(limits->of(TestKind::doc_example).critical, defaults.of(TestKind::doc_example).critical);
  EXPECT_EQ(limits->of(TestKind::other).warning, defaults.of(TestKind::other).warning);

  const auto zero = parse_time_limits("doc=0:0");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->of(TestKind::doc_example).critical, 0ms);
  const auto equal = parse_time_limits("other=7:7");
  ASSERT_TRUE(equal);
  EXPECT_EQ(equal->of(TestKind::other).warning, 7ms);
}

TEST(TimeLimits, RefusesAMalformedSettingWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "expected KIND=WARNING:CRITICAL"},
      {"unit", "expected KIND=WARNING:CRITICAL"},
      {"unit=5", "expected KIND=WARNING:CRITICAL"},
      {"unit:5=6", "expected KIND=WARNING:CRITICAL"},
      {"unit=5:", "expected KIND=WARNING:CRITICAL"},
      {"unit=:5", "expected KIND=WARNING:CRITICAL"},
      {"unit=-1:5", "expected KIND=WARNING:CRITICAL"},
      {"unit=1.5:5", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5:9", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5,", "expected KIND=WARNING:CRITICAL"},
      {"unit=1:5,,doc=1:2", "expected KIND=WARNING:CRITICAL"},
      {" unit=1:5", "unknown kind ' unit'"},
      {"Unit=1:5", "unknown kind 'Unit'"},
      {"doc_example=1:5", "unknown kind 'doc_example'"},
      {"unit=9:5", "the warning limit of unit is above its critical limit"},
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
    ASSERT_FALSE(limits) << text;
    EXPECT_TRUE(limits.error().starts_with(reason)) << text << ": " << limits.error();
  }
}

TEST(TimeLimits, TakesLeadingZeros) {
  const auto limits = parse_time_limits("unit=007:0010,doc=00:00");
  ASSERT_TRUE(limits) << limits.error();
  EXPECT_EQ(limits->of(TestKind::unit).warning, 7ms);
  EXPECT_EQ(limits->of(TestKind::unit).critical, 10ms);
  EXPECT_EQ(limits->of(TestKind::doc_example).critical, 0ms);
}

// The longest limit is the longest whose nanoseconds fit a signed 64-bit count.
TEST(TimeLimits, TakesLimitsUpToTheLongestWithoutWrappingAround) {
  EXPECT_EQ(harness::internal::longest_time_limit, 9223372036854ms);
  const auto longest = parse_time_limits("integration=1000:9223372036854");
  ASSERT_TRUE(longest) << longest.error();
  const TimeLimit& limit = longest->of(TestKind::integration);
  EXPECT_EQ(limit.critical, harness::internal::longest_time_limit);
  // Compared in nanoseconds without wrapping around: an hour is past the warning limit only.
  EXPECT_EQ(pace_of(1h, limit), Pace::slow);
  EXPECT_EQ(pace_of(std::chrono::nanoseconds::max(), limit), Pace::very_slow);
}

TEST(TimeLimits, OnlyATimeStrictlyPastALimitCounts) {
  const TimeLimit limit{10ms, 20ms};
  const std::pair<std::chrono::nanoseconds, Pace> cases[] = {
      {0ns, Pace::normal},       {10ms, Pace::normal},    {10ms + 1ns, Pace::slow},
      {20ms, Pace::slow},        {20ms + 1ns, Pace::very_slow}, {1h, Pace::very_slow},
  };
  for (const auto& [duration, pace] : cases) {
    EXPECT_EQ(pace_of(duration, limit), pace) << duration.count();
  }
}

TEST(TimeLimits, KindsAreSpelledAsTheSettingSpellsThem) {
  EXPECT_EQ(harness::internal::kind_name(TestKind::unit), "unit");
  EXPECT_EQ(harness::internal::kind_name(TestKind::integration), "integration");
  EXPECT_EQ(harness::internal::kind_name(TestKind::doc_example), "doc");
  EXPECT_EQ(harness::internal::kind_name(TestKind::other), "other");
}

}  // namespace
