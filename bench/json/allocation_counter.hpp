// Counts the heap bytes that the bench binary holds, through a replaced global operator new, so
// that the peak memory of a parse can be measured.
#pragma once

#include <cstddef>

namespace bench {

struct HeapUse {
  std::size_t bytes;        // usable bytes of the live allocations
  std::size_t allocations;  // live allocations
};

HeapUse heap_now() noexcept;
// Makes the current use the new peak, so that peak_since_reset() measures what follows.
void reset_peak() noexcept;
HeapUse peak_since_reset() noexcept;

}  // namespace bench
