// How a scratch root's name is made from the process id and a clock reading. No I/O here: the
// operating-system layer supplies the inputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>

#include "base/error.hpp"
#include "support/steps/u128.hpp"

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

// "mg-review-int-<pid>-<nanos>".
std::string scratch_dir_name(std::uint32_t process_id, U128 nanos);

// Hands out each nanosecond count at most once. Two test cases of one run share the process id,
// so equal clock readings would give them the same scratch root; a repeated or earlier reading is
// moved on to the next free count instead. `step` keeps the counts on the clock's own grid (100 on
// Windows, whose counts end in two zeros).
class UniqueNanos {
 public:
  explicit UniqueNanos(U128 step) : step_(step) {}
  U128 claim(U128 reading);

 private:
  std::atomic<U128> next_free_{0};
  U128 step_;
};

}  // namespace review
