// The scratch root's name and the clock arithmetic behind it, from injected readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include "support/steps/scratch_name.hpp"

namespace review {
namespace {

constexpr std::int64_t epoch_filetime = 116'444'736'000'000'000;

TEST(ScratchName, IsPrefixPidDashNanos) {
  EXPECT_EQ(scratch_dir_name(42, 900), "mg-review-int-42-900");
  EXPECT_EQ(scratch_dir_name(0, 0), "mg-review-int-0-0");
  EXPECT_EQ(scratch_dir_name(std::numeric_limits<std::uint32_t>::max(), 1'700'000'000'123'456'789),
            "mg-review-int-4294967295-1700000000123456789");
}

TEST(ToDecimal, PlainDigitsAcrossTheWholeRange) {
  EXPECT_EQ(to_decimal(0), "0");
  EXPECT_EQ(to_decimal(7), "7");
  EXPECT_EQ(to_decimal(10), "10");
  EXPECT_EQ(to_decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(to_decimal(U128{1} << 64), "18446744073709551616");
  EXPECT_EQ(to_decimal(~U128{0}), "340282366920938463463374607431768211455");
}

struct PosixReadingCase {
  PosixClockReading reading;
  U128 nanos;
};

void PrintTo(const PosixReadingCase& c, std::ostream* out) {
  *out << c.reading.seconds << " s " << c.reading.nanoseconds << " ns";
}

class PosixReading : public ::testing::TestWithParam<PosixReadingCase> {};

TEST_P(PosixReading, GivesNanosSinceEpoch) {
  const auto got = nanos_since_epoch(GetParam().reading);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(to_decimal(*got), to_decimal(GetParam().nanos));
}

INSTANTIATE_TEST_SUITE_P(
    Readings, PosixReading,
    ::testing::Values(PosixReadingCase{{0, 900}, 900}, PosixReadingCase{{0, 0}, 0},
                      PosixReadingCase{{1, 0}, 1'000'000'000},
                      PosixReadingCase{{1'700'000'000, 999'999'999}, 1'700'000'000'999'999'999},
                      // Beyond 64 bits of nanoseconds: the count needs its 128 bits.
                      PosixReadingCase{{std::numeric_limits<std::int64_t>::max(), 999'999'999},
                                       U128{std::numeric_limits<std::int64_t>::max()} *
                                               1'000'000'000 +
                                           999'999'999}));

TEST(PosixReadingBeforeEpoch, FailsSayingHowFarBehind) {
  const auto one_ns_before = nanos_since_epoch({-1, 999'999'999});
  ASSERT_FALSE(one_ns_before.has_value());
  EXPECT_EQ(one_ns_before.error().message(),
            "read the system clock: the clock reads 1 ns before the Unix epoch");

  const auto two_and_a_half_s = nanos_since_epoch({-3, 500'000'000});
  ASSERT_FALSE(two_and_a_half_s.has_value());
  EXPECT_NE(two_and_a_half_s.error().description.find(" 2500000000 ns "), std::string::npos);

  const auto earliest = nanos_since_epoch({std::numeric_limits<std::int64_t>::min(), 0});
  ASSERT_FALSE(earliest.has_value());
  EXPECT_NE(earliest.error().description.find(" 9223372036854775808000000000 ns "),
            std::string::npos);
}

TEST(FiletimeReading, CountsHundredsOfNanosFrom1601) {
  const auto at_epoch = nanos_since_epoch_from_filetime(epoch_filetime);
  ASSERT_TRUE(at_epoch.has_value());
  EXPECT_EQ(to_decimal(*at_epoch), "0");

  const auto nine_ticks = nanos_since_epoch_from_filetime(epoch_filetime + 9);
  ASSERT_TRUE(nine_ticks.has_value());
  EXPECT_EQ(to_decimal(*nine_ticks), "900");

  const auto later = nanos_since_epoch_from_filetime(epoch_filetime + 17'000'000'001'234'567);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(to_decimal(*later), "1700000000123456700");

  const auto latest = nanos_since_epoch_from_filetime(std::numeric_limits<std::int64_t>::max());
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(to_decimal(*latest), to_decimal(U128{std::numeric_limits<std::int64_t>::max() -
                                                 epoch_filetime} *
                                            100));
}

TEST(FiletimeReadingBeforeEpoch, FailsSayingHowFarBehind) {
  const auto one_tick = nanos_since_epoch_from_filetime(epoch_filetime - 1);
  ASSERT_FALSE(one_tick.has_value());
  EXPECT_EQ(one_tick.error().description, "the clock reads 100 ns before the Unix epoch");

  // Signed: a reading with the top bit set is far before 1601, not far in the future.
  const auto negative = nanos_since_epoch_from_filetime(std::numeric_limits<std::int64_t>::min());
  ASSERT_FALSE(negative.has_value());
  EXPECT_NE(negative.error().description.find(" 933981677285477580800 ns "), std::string::npos);
}

TEST(UniqueNanos, MovesRepeatedAndEarlierReadingsOn) {
  UniqueNanos unique(1);
  EXPECT_EQ(to_decimal(unique.claim(900)), "900");
  EXPECT_EQ(to_decimal(unique.claim(900)), "901");
  EXPECT_EQ(to_decimal(unique.claim(500)), "902");
  EXPECT_EQ(to_decimal(unique.claim(2000)), "2000");
  EXPECT_EQ(to_decimal(unique.claim(2000)), "2001");
}

TEST(UniqueNanos, HandsOutTheEpochItself) {
  UniqueNanos unique(1);
  EXPECT_EQ(to_decimal(unique.claim(0)), "0");
  EXPECT_EQ(to_decimal(unique.claim(0)), "1");
}

TEST(UniqueNanos, StaysOnTheClockGrid) {
  UniqueNanos unique(100);
  EXPECT_EQ(to_decimal(unique.claim(900)), "900");
  EXPECT_EQ(to_decimal(unique.claim(900)), "1000");
  EXPECT_EQ(to_decimal(unique.claim(800)), "1100");
  EXPECT_EQ(to_decimal(unique.claim(5000)), "5000");
}

TEST(UniqueNanos, NeverRepeatsAcrossThreads) {
  UniqueNanos unique(1);
  constexpr int threads = 8;
  constexpr int claims = 2000;
  std::vector<std::vector<U128>> got(threads);
  std::latch start(threads);
  std::vector<std::jthread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < claims; ++i) got[static_cast<std::size_t>(t)].push_back(unique.claim(42));
    });
  }
  workers.clear();
  std::vector<U128> all;
  for (const auto& some : got) all.insert(all.end(), some.begin(), some.end());
  std::ranges::sort(all);
  EXPECT_EQ(std::ranges::adjacent_find(all), all.end());
  EXPECT_EQ(to_decimal(all.front()), "42");
  EXPECT_EQ(to_decimal(all.back()), to_decimal(42 + threads * claims - 1));
}

}  // namespace
}  // namespace review
