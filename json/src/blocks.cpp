#include "blocks.hpp"

#include <cstdint>
#include <cstring>
#include <new>

namespace json::detail {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t big_block = 2 * huge_page;
constexpr std::size_t slack = huge_page + sizeof(void*);

}  // namespace

// A big block is carved, 2 MiB-aligned, out of a plain allocation one huge page and one word
// larger, and the start of that allocation is kept in the word before the block. (The aligned
// operator new would carve too, but a heap then cannot reuse a freed block for the next one of
// its size unless the alignment happens to fit, so a program that parses again would fault in
// fresh pages.)
void* allocate_block(std::size_t size) {
  if (size < big_block) return ::operator new(size);
  char* const allocation = static_cast<char*>(::operator new(size + slack));
  const auto start = reinterpret_cast<std::uintptr_t>(allocation) + sizeof(void*);
  char* const block = allocation + (((start + huge_page - 1) & ~(huge_page - 1)) -
                                    reinterpret_cast<std::uintptr_t>(allocation));
  std::memcpy(block - sizeof(void*), &allocation, sizeof(void*));
  advise_huge_pages(block, size);
  return block;
}

void release_block(void* block, std::size_t size) noexcept {
  if (size < big_block) {
    ::operator delete(block, size);
    return;
  }
  char* allocation = nullptr;
  std::memcpy(&allocation, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  ::operator delete(allocation, size + slack);
}

}  // namespace json::detail
