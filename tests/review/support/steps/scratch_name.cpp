// Scratch-root naming: the name's decimal form and the uniqueness guard.
#include "support/steps/scratch_name.hpp"

#include <algorithm>

namespace review {

std::string scratch_dir_name(std::uint32_t process_id, U128 nanos) {
  return "mg-review-int-" + std::to_string(process_id) + "-" + to_decimal(nanos);
}

U128 UniqueNanos::claim(U128 reading) {
  U128 next = next_free_.load();
  U128 value = 0;
  do {
    value = std::max(reading, next);
  } while (!next_free_.compare_exchange_weak(next, value + step_));
  return value;
}

}  // namespace review
