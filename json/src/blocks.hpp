// The big blocks of memory that a tree and the parser's stacks are made of. A block of 4 MiB or
// more is aligned to 2 MiB and, where the system offers it, backed by huge pages: a one-shot parse
// spends much of its time in the first touch of fresh memory, and a huge page is touched once for
// 512 small ones.
#pragma once

#include <cstddef>

namespace json::detail {

void* allocate_block(std::size_t size);
void release_block(void* block, std::size_t size) noexcept;

// Asks the system to back the 2 MiB pages inside [block, block + size) with huge pages; a hint
// that may be ignored. One implementation per platform.
void advise_huge_pages(void* block, std::size_t size) noexcept;

}  // namespace json::detail
