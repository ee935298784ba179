// Growth of the capture buffer.
#include "support/bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace review {

namespace {

constexpr std::size_t first_capacity = 64 * 1024;

}  // namespace

Bytes::Bytes(std::string_view bytes) { append(bytes); }

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
  other.size_ = 0;
  other.capacity_ = 0;
}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  data_ = std::move(other.data_);
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.size_ = 0;
  other.capacity_ = 0;
  return *this;
}

std::span<char> Bytes::spare(std::size_t at_least) {
  if (capacity_ - size_ < at_least) {
    if (at_least > SIZE_MAX - size_) throw std::bad_alloc();
    // Doubling keeps the number of reallocations logarithmic; pages of the unused tail are not
    // touched, so they cost address space, not memory.
    const std::size_t doubled = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2;
    const std::size_t wanted = std::max({size_ + at_least, doubled, first_capacity});
    void* grown = std::realloc(data_.get(), wanted);
    if (grown == nullptr) throw std::bad_alloc();
    static_cast<void>(data_.release());
    data_.reset(static_cast<char*>(grown));
    capacity_ = wanted;
  }
  return {data_.get() + size_, capacity_ - size_};
}

void Bytes::commit(std::size_t count) { size_ += std::min(count, capacity_ - size_); }

void Bytes::append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(spare(bytes.size()).data(), bytes.data(), bytes.size());
  commit(bytes.size());
}

}  // namespace review
