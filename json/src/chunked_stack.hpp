// A stack in fixed-size chunks: it grows without moving its elements and without the spare
// capacity of a doubling vector, so the elements of a huge array are held about once while the
// parser collects them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace json::detail {

template <class T>
class ChunkedStack {
 public:
  std::size_t size() const noexcept { return size_; }

  void push_back(T&& value) {
    const std::size_t chunk = size_ / chunk_size;
    if (chunk == chunks_.size()) {
      chunks_.emplace_back();
      chunks_.back().reserve(chunk_size);
    }
    chunks_[chunk].push_back(std::move(value));
    ++size_;
  }

  // Moves the elements from `start` to the top into `out`, in order, and drops them.
  void move_top_into(std::size_t start, std::vector<T>& out) {
    out.reserve(size_ - start);
    for (std::size_t i = start; i < size_; ++i) {
      out.push_back(std::move(chunks_[i / chunk_size][i % chunk_size]));
    }
    truncate(start);
  }

 private:
  static constexpr std::size_t chunk_size = 4096;

  void truncate(std::size_t new_size) {
    size_ = new_size;
    const std::size_t used = (new_size + chunk_size - 1) / chunk_size;
    if (used < chunks_.size()) {
      // One empty chunk stays, so that a stack that shrinks and grows at a chunk's edge does not
      // allocate every time.
      chunks_.resize(used + 1);
      chunks_.back().clear();
    }
    if (used > 0) chunks_[used - 1].resize(new_size - (used - 1) * chunk_size);
  }

  std::vector<std::vector<T>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace json::detail
