#include <sys/mman.h>

#include <cstdint>

#include "blocks.hpp"

namespace json::detail {

void advise_huge_pages(void* block, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + size) & ~(huge_page - 1);
  // A hint: where the kernel has no transparent huge pages, the call fails and nothing changes.
  if (first < last) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace json::detail
