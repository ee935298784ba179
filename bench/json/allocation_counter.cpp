// The replaced global allocation functions, the aligned ones included. Sizes are the allocator's usable sizes, so rounding
// is counted; the allocator's own header per block (8 bytes with glibc) is not.
#include "allocation_counter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
namespace {

// allocate() raises the live counters and then the peaks, release() lowers the live ones, and
// reset_peak() brings the peaks down to them. They are constant-initialized, so allocations made
// by constructors of other static objects are counted too. Each is atomic by itself, but the four
// are not updated as one step.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> live_allocations{0};
std::atomic<std::size_t> peak_bytes{0};
std::atomic<std::size_t> peak_allocations{0};

// An alignment of 0 means plain malloc. Otherwise the size is rounded up: 100 bytes aligned to 64
// become 163 / 64 * 64 = 128.
void* allocate(std::size_t size, std::size_t alignment = 0) {
  // malloc(0) may return null, which would be taken for a failure below, while operator new must
  // return a non-null pointer even for size 0.
  if (size == 0) size = 1;
  // aligned_alloc wants a size that is a multiple of the alignment.
  void* p = alignment == 0 ? std::malloc(size)
                           : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  // Thrown before any counter changes, so a failed allocation leaves no trace in the figures.
  if (p == nullptr) throw std::bad_alloc();
  // fetch_add returns the value before the addition, so the block's size is added once more to get
  // the total it led to.
  const std::size_t now = live_bytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  const std::size_t count = live_allocations.fetch_add(1) + 1;
  std::size_t peak = peak_bytes.load();
  // A failed exchange loads the current peak into `peak`, so the loop ends as soon as another
  // thread has stored one at least as high: with now at 500, a peak of 600 stored meanwhile stays.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  std::size_t peak_count = peak_allocations.load();
  while (count > peak_count && !peak_allocations.compare_exchange_weak(peak_count, count)) {
  }
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  // The size must be asked for before free(), and from the same function that allocate() used, so
  // that exactly what was added is taken off.
  live_bytes.fetch_sub(malloc_usable_size(p));
  live_allocations.fetch_sub(1);
  std::free(p);
}

}  // namespace

HeapUse heap_now() noexcept { return {live_bytes.load(), live_allocations.load()}; }

// The peaks start from what is live, not from zero: with 1000 bytes live at the reset and 1500 at
// the highest, peak_since_reset() gives 1500, and the growth is the difference.
void reset_peak() noexcept {
  peak_bytes.store(live_bytes.load());
  peak_allocations.store(live_allocations.load());
}

HeapUse peak_since_reset() noexcept { return {peak_bytes.load(), peak_allocations.load()}; }

}  // namespace bench

void* operator new(std::size_t size) { return bench::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocate(size); }
// The exception has to be caught here; leaving a noexcept function, it would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { bench::release(p); }
void operator delete[](void* p) noexcept { bench::release(p); }
// The size passed in is ignored: it is the requested one, while the counters hold usable sizes.
void operator delete(void* p, std::size_t) noexcept { bench::release(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::release(p); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return bench::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return bench::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(size, static_cast<std::size_t>(alignment));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(size, static_cast<std::size_t>(alignment));
  } catch (...) {
    return nullptr;
  }
}
// Memory from aligned_alloc is released with free() like any other, so the alignment is not
// needed.
void operator delete(void* p, std::align_val_t) noexcept { bench::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench::release(p); }
