// The memory behind a capture buffer, which grows without copying where the system allows it.
// One implementation per platform.
#pragma once

#include <cstddef>

namespace review {

struct CaptureBlock {
  char* data = nullptr;
  std::size_t capacity = 0;
};

// A block of at least `capacity` bytes that begins with the first `used` bytes of `block`, which
// it replaces (`block` may be empty). Throws std::bad_alloc when memory runs out.
CaptureBlock grow_capture_block(CaptureBlock block, std::size_t used, std::size_t capacity);

void free_capture_block(CaptureBlock block) noexcept;

}  // namespace review
