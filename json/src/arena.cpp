#include "arena.hpp"

#include <algorithm>

#include "blocks.hpp"

namespace json::detail {
namespace {

constexpr std::size_t header_size = 16;  // a Block, rounded to keep the region aligned

}  // namespace

Arena::Arena(std::size_t first_block) noexcept
    : aligned_{.next_block = first_block, .round = alignment},
      bytes_{.next_block = first_block, .round = 1} {
  static_assert(sizeof(Block) <= header_size);
}

Arena::~Arena() {
  while (blocks_ != nullptr) {
    Block* previous = blocks_->previous;
    release_block(blocks_, blocks_->size);
    blocks_ = previous;
  }
}

char* Arena::new_block(std::size_t size) {
  auto* block = static_cast<Block*>(allocate_block(size));
  block->previous = blocks_;
  block->size = size;
  blocks_ = block;
  return reinterpret_cast<char*>(block) + header_size;
}

void* Arena::refill(Region& region, std::size_t size) {
  const std::size_t block_size = region.next_block;
  if (size > block_size / 4 && region.next != nullptr) {
    // A big request gets a block of its own; the region keeps what is left of its block.
    return new_block(size + header_size);
  }
  region.next_block = block_size * 2;
  char* start = new_block(std::max(block_size, size + header_size));
  region.next = start + size;
  region.end = start + (std::max(block_size, size + header_size) - header_size);
  return start;
}

}  // namespace json::detail
