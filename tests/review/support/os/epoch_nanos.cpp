// Clock arithmetic in 128 bits, where no reading of either platform can overflow.
#include "support/os/epoch_nanos.hpp"

#include <string>

namespace review {

namespace {

constexpr std::int64_t nanos_per_second = 1'000'000'000;
// 1970-01-01 in FILETIME units (100 ns since 1601-01-01).
constexpr std::int64_t unix_epoch_as_filetime = 116'444'736'000'000'000;
constexpr std::int64_t filetime_units_per_second = 10'000'000;

base::Error before_epoch(U128 nanos_behind) {
  return base::Error{"read the system clock",
               "the clock reads " + to_decimal(nanos_behind) + " ns before the Unix epoch", 0};
}

}  // namespace

std::expected<U128, base::Error> nanos_since_epoch(PosixClockReading reading) {
  if (reading.seconds < 0) {
    // The reading is seconds * 1e9 + nanoseconds < 0. Unsigned 128-bit arithmetic wraps modulo
    // 2^128, so negating the wrapped reading gives its magnitude exactly.
    const U128 wrapped = static_cast<U128>(reading.seconds) * nanos_per_second +
                         static_cast<U128>(reading.nanoseconds);
    return std::unexpected(before_epoch(U128{0} - wrapped));
  }
  return static_cast<U128>(reading.seconds) * nanos_per_second +
         static_cast<U128>(reading.nanoseconds);
}

std::expected<U128, base::Error> nanos_since_epoch_from_filetime(std::int64_t ticks_since_1601) {
  if (ticks_since_1601 < unix_epoch_as_filetime) {
    // Taken modulo 2^128, the difference of the two is exact even for the most negative reading.
    const U128 behind = static_cast<U128>(unix_epoch_as_filetime) - static_cast<U128>(ticks_since_1601);
    return std::unexpected(before_epoch(behind * 100));
  }
  const std::int64_t ticks = ticks_since_1601 - unix_epoch_as_filetime;
  const auto seconds = static_cast<U128>(ticks / filetime_units_per_second);
  const auto nanos = static_cast<U128>(ticks % filetime_units_per_second) * 100;
  return seconds * nanos_per_second + nanos;
}

}  // namespace review
