// Windows: the C runtime's realloc, which grows a large block in place where it can.
#include <cstdlib>
#include <new>

#include "support/process/capture_memory.hpp"

namespace review {

CaptureBlock grow_capture_block(CaptureBlock block, std::size_t, std::size_t capacity) {
  void* grown = std::realloc(block.data, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  return CaptureBlock{static_cast<char*>(grown), capacity};
}

void free_capture_block(CaptureBlock block) noexcept { std::free(block.data); }

}  // namespace review
