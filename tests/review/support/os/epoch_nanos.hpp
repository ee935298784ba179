// A wall-clock reading of either platform as nanoseconds since the Unix epoch. Platform-free
// arithmetic, so that both forms are tested on every platform; system_info reads the clock.
#pragma once

#include <cstdint>
#include <expected>

#include "base/error.hpp"
#include "support/os/u128.hpp"

namespace review {

// A POSIX wall-clock reading: whole seconds since the epoch (negative before it) and the
// nanoseconds of the begun second, 0 to 999,999,999.
struct PosixClockReading {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

// Nanoseconds since the Unix epoch. A reading before the epoch is an error that says how far
// behind it is.
std::expected<U128, base::Error> nanos_since_epoch(PosixClockReading reading);

// The same from a Windows FILETIME count: 100-nanosecond units since 1601-01-01 UTC, taken as
// a signed 64-bit value.
std::expected<U128, base::Error> nanos_since_epoch_from_filetime(std::int64_t ticks_since_1601);

}  // namespace review
