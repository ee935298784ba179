// A stack of plain data in chunks that double in size: it grows without moving its elements and
// without copying, so the elements of a huge array are held about once while the parser collects
// them, and a small text costs one small chunk.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "blocks.hpp"

namespace json::detail {

template <class T>
class ChunkedStack {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ChunkedStack() = default;
  ChunkedStack(const ChunkedStack&) = delete;
  ChunkedStack& operator=(const ChunkedStack&) = delete;
  ~ChunkedStack() {
    for (std::size_t c = 0; c < chunks_.size(); ++c) release(c);
  }

  std::size_t size() const noexcept { return size_; }

  void push_back(const T& value) {
    if (top_ == top_end_) grow();
    *top_++ = value;
    ++size_;
  }

  // Hands the elements from `start` to the top to `sink(const T* first, std::size_t count)`, in
  // order and in runs, and drops them. Each big chunk is given back as soon as it is drained, so
  // that the elements are not held twice while they are copied out.
  template <class Sink>
  void pop_from(std::size_t start, Sink&& sink) {
    // Chunks below `live` still hold elements under `start`; from `live` on they are drained.
    const std::size_t live = start == 0 ? 0 : chunk_of(start - 1) + 1;
    for (std::size_t i = start; i < size_;) {
      const std::size_t c = chunk_of(i);
      const std::size_t offset = i - first_index(c);
      const std::size_t count = std::min(capacity(c) - offset, size_ - i);
      sink(chunks_[c] + offset, count);
      i += count;
      if (c >= live && capacity(c) >= big_chunk) release(c);
    }
    size_ = start;
    // Above the live chunks one small chunk stays, for the next container; the rest goes.
    while (chunks_.size() > live + 1 || (chunks_.size() == live + 1 && capacity(live) >= big_chunk)) {
      release(chunks_.size() - 1);
      chunks_.pop_back();
    }
    if (start == first_index(live)) {
      top_ = top_end_ = nullptr;  // the next push opens chunk `live`, or takes the one kept
      if (chunks_.size() > live && chunks_[live] != nullptr) {
        top_ = chunks_[live];
        top_end_ = top_ + capacity(live);
      }
    } else {
      const std::size_t c = live - 1;
      top_ = chunks_[c] + (start - first_index(c));
      top_end_ = chunks_[c] + capacity(c);
    }
  }

 private:
  static constexpr std::size_t first_chunk = 256;        // elements in chunk 0
  static constexpr std::size_t big_chunk = 1u << 16;    // chunks this big are given back early

  static constexpr std::size_t capacity(std::size_t c) noexcept { return first_chunk << c; }
  static constexpr std::size_t first_index(std::size_t c) noexcept {
    return first_chunk * ((std::size_t{1} << c) - 1);
  }
  static std::size_t chunk_of(std::size_t i) noexcept {
    return static_cast<std::size_t>(std::bit_width(i / first_chunk + 1)) - 1;
  }

  void grow() {
    const std::size_t c = chunk_of(size_);  // the chunk that the next element opens
    if (c == chunks_.size()) chunks_.push_back(nullptr);
    if (chunks_[c] == nullptr) chunks_[c] = static_cast<T*>(allocate_block(capacity(c) * sizeof(T)));
    top_ = chunks_[c];
    top_end_ = top_ + capacity(c);
  }

  void release(std::size_t c) noexcept {
    if (chunks_[c] != nullptr) release_block(chunks_[c], capacity(c) * sizeof(T));
    chunks_[c] = nullptr;
  }

  std::vector<T*> chunks_;  // a null entry: a drained chunk already given back
  T* top_ = nullptr;
  T* top_end_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace json::detail
