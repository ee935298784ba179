// The clock arithmetic behind a scratch root's name, from injected readings of either platform.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "support/os/epoch_nanos.hpp"

namespace review {
namespace {

// Feeds fixed clock readings to the two conversions, one taking seconds with nanoseconds and one
// taking ticks of 100 ns, and checks the count of nanoseconds since the Unix epoch. Passing
// readings in lets the tests reach the limits of int64_t, which no real clock would show. Readings
// before the epoch must fail and state the distance. The constant here is the tick reading whose
// result is 0.
constexpr std::int64_t epoch_filetime = 116'444'736'000'000'000;

struct PosixReadingCase {
  PosixClockReading reading;
  U128 nanos;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; it names the reading when a case fails.
void PrintTo(const PosixReadingCase& c, std::ostream* out) {
  *out << c.reading.seconds << " s " << c.reading.nanoseconds << " ns";
}

class PosixReading : public ::testing::TestWithParam<PosixReadingCase> {};

TEST_P(PosixReading, GivesNanosSinceEpoch) {
  const auto got = nanos_since_epoch(GetParam().reading);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(to_decimal(*got), to_decimal(GetParam().nanos));
}

// In the last case max() is widened to U128 before the multiplication, which would overflow in
// int64_t.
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
  // The nanoseconds count forward even when the seconds are negative: -1 s plus 999,999,999 ns is
  // -1 ns.
  const auto one_ns_before = nanos_since_epoch({-1, 999'999'999});
  ASSERT_FALSE(one_ns_before.has_value());
  EXPECT_EQ(one_ns_before.error().message(),
            "read the system clock: the clock reads 1 ns before the Unix epoch");

  // -3 s plus 0.5 s is -2.5 s, hence 2,500,000,000 ns behind.
  const auto two_and_a_half_s = nanos_since_epoch({-3, 500'000'000});
  ASSERT_FALSE(two_and_a_half_s.has_value());
  EXPECT_NE(two_and_a_half_s.error().description.find(" 2500000000 ns "), std::string::npos);

  // The distance is 2^63 seconds, one more than int64_t can hold, so negating the seconds in 64
  // bits would overflow.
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

  // The uneven last digits would expose rounding, for instance through a double.
  const auto later = nanos_since_epoch_from_filetime(epoch_filetime + 17'000'000'001'234'567);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(to_decimal(*later), "1700000000123456700");

  const auto latest = nanos_since_epoch_from_filetime(std::numeric_limits<std::int64_t>::max());
  ASSERT_TRUE(latest.has_value());
  // The difference still fits in 64 bits, but a hundred times it does not, so the widening comes
  // before the product.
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
  // The distance is 2^63 + 116,444,736,000,000,000 = 9,339,816,772,854,775,808 ticks, already past
  // the int64_t maximum before it is multiplied by 100.
  EXPECT_NE(negative.error().description.find(" 933981677285477580800 ns "), std::string::npos);
}

}  // namespace
}  // namespace review
