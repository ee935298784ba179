// Growth of the capture buffer.
#include "support/process/bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace review {

namespace {

constexpr std::size_t first_capacity = 64 * 1024;

}  // namespace

Bytes::Bytes(std::string_view bytes) { append(bytes); }

// The source is left with no block and size zero, so its destructor frees nothing.
Bytes::Bytes(Bytes&& other) noexcept
    : block_(std::exchange(other.block_, {})), size_(std::exchange(other.size_, 0)) {}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  // Without this check a self-move would free the block and then keep its dangling pointer.
  if (this != &other) {
    free_capture_block(block_);
    block_ = std::exchange(other.block_, {});
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Bytes::~Bytes() { free_capture_block(block_); }

std::span<char> Bytes::spare(std::size_t at_least) {
  if (block_.capacity - size_ < at_least) {
    // Keeps the sum of size_ and at_least below from wrapping round to a small capacity.
    if (at_least > SIZE_MAX / 2 - size_) throw std::bad_alloc();
    // Doubling keeps the number of growths logarithmic; the unused tail is address space, not
    // memory, until it is written.
    const std::size_t doubled = block_.capacity > SIZE_MAX / 2 ? SIZE_MAX : block_.capacity * 2;
    // An empty buffer asked for 10 bytes requests 64 KiB; a full 64 KiB one requests 128 KiB for 1
    // more byte, but 264 KiB for 200 KiB more.
    const std::size_t wanted = std::max({size_ + at_least, doubled, first_capacity});
    // The block may move, so pointers and views taken earlier no longer hold. If growth throws,
    // the members are unchanged.
    block_ = grow_capture_block(block_, size_, wanted);
  }
  return {block_.data + size_, block_.capacity - size_};
}

// The clamp keeps size_ within the capacity, which the subtraction in spare() relies on.
void Bytes::commit(std::size_t count) { size_ += std::min(count, block_.capacity - size_); }

void Bytes::append(std::string_view bytes) {
  // A default-constructed buffer has no block, and memcpy must not be given its null pointer.
  if (bytes.empty()) return;
  std::memcpy(spare(bytes.size()).data(), bytes.data(), bytes.size());
  commit(bytes.size());
}

}  // namespace review
