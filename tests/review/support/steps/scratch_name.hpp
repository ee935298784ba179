// How a scratch root's name is made from the process id and a clock reading. No I/O here: the
// operating-system layer supplies the inputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "support/os/u128.hpp"

namespace review {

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
