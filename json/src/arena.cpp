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
  if (size >= region.next_block / 2) {
    // A big request (a long array or string) gets a block of its own, of its size; the region
    // keeps its block, and its growth, for the small requests around it.
    return new_block(size + header_size);
  }
  const std::size_t block_size = region.next_block;
  region.next_block = block_size * 2;
  char* start = new_block(block_size);
  region.next = start + size;
  region.end = start + (block_size - header_size);
  return start;
}

// The text region moves on to a block that has the room; what the old one has left stays unused.
void Arena::refill_room(std::size_t size) {
  std::size_t block_size = bytes_.next_block;
  if (size + header_size > block_size) {
    block_size = size + header_size;
  } else {
    bytes_.next_block = block_size * 2;
  }
  char* start = new_block(block_size);
  bytes_.next = start;
  bytes_.end = start + (block_size - header_size);
}

}  // namespace json::detail
