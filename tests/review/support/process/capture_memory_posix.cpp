// POSIX: anonymous mappings. On Linux mremap moves a growing block's pages instead of copying
// them, so capturing N bytes never needs 2N of memory, and transparent huge pages spare a
// gigabyte's capture a quarter of a million page faults. Elsewhere a grown block is copied.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "support/process/capture_memory.hpp"

namespace review {

namespace {

constexpr std::size_t huge_page = 2 * 1024 * 1024;

std::size_t page_rounded(std::size_t size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (size > SIZE_MAX - page) throw std::bad_alloc();
  return (size + page - 1) / page * page;
}

char* map_block(std::size_t capacity) {
  void* block =
      ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(block);
}

#if defined(MREMAP_MAYMOVE) && defined(MREMAP_FIXED)
// The pages are moved onto a range that mmap has just reserved, never onto one the kernel picks,
// nor grown in place: every range a block comes to occupy is then one that mmap handed out.
// ThreadSanitizer does not follow mremap, but it starts the shadow of every range that mmap hands
// out afresh; so it sees no trace of a range's earlier users (another run's block, on another
// thread, which it would report as a race), and it checks the same growth as ships.
char* grown_block(CaptureBlock block, std::size_t, std::size_t capacity) {
  char* target = map_block(capacity);
  void* moved =
      ::mremap(block.data, block.capacity, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    ::munmap(target, capacity);
    throw std::bad_alloc();
  }
  return static_cast<char*>(moved);
}
#else
char* grown_block(CaptureBlock block, std::size_t used, std::size_t capacity) {
  char* data = map_block(capacity);
  std::memcpy(data, block.data, used);
  ::munmap(block.data, block.capacity);
  return data;
}
#endif

}  // namespace

CaptureBlock grow_capture_block(CaptureBlock block, std::size_t used, std::size_t capacity) {
  capacity = page_rounded(capacity);
  char* const data =
      block.data == nullptr ? map_block(capacity) : grown_block(block, used, capacity);
#ifdef MADV_HUGEPAGE
  // Only a hint; the whole mapping, so that it stays one piece that mremap can move.
  if (capacity >= 2 * huge_page) ::madvise(data, capacity, MADV_HUGEPAGE);
#endif
  return CaptureBlock{data, capacity};
}

void free_capture_block(CaptureBlock block) noexcept {
  if (block.data != nullptr) ::munmap(block.data, block.capacity);
}

}  // namespace review
