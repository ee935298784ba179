#include "blocks.hpp"

#include <new>

namespace json::detail {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t big_block = 2 * huge_page;

}  // namespace

void* allocate_block(std::size_t size) {
  if (size < big_block) return ::operator new(size);
  void* block = ::operator new(size, std::align_val_t{huge_page});
  advise_huge_pages(block, size);
  return block;
}

void release_block(void* block, std::size_t size) noexcept {
  if (size < big_block) {
    ::operator delete(block, size);
  } else {
    ::operator delete(block, size, std::align_val_t{huge_page});
  }
}

}  // namespace json::detail
