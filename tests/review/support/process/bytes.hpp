// A growable byte string for captured output. Unlike std::string, whose growth copies into a new
// block while the old one is still held, it grows through the platform's capture memory, which
// on Linux moves pages instead of copying them, so capturing N bytes needs about N of memory.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "support/process/capture_memory.hpp"

namespace review {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view bytes);
  Bytes(Bytes&& other) noexcept;
  Bytes& operator=(Bytes&& other) noexcept;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes();

  std::string_view view() const { return {block_.data, size_}; }
  const char* data() const { return block_.data; }
  char* data() { return block_.data; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return block_.capacity; }

  // Free room after the bytes, at least `at_least` long; grows geometrically. Throws
  // std::bad_alloc when memory runs out.
  std::span<char> spare(std::size_t at_least);
  // Takes `count` bytes written into the room that spare() gave as part of the bytes.
  void commit(std::size_t count);
  void append(std::string_view bytes);

  friend bool operator==(const Bytes& a, std::string_view b) { return a.view() == b; }

 private:
  CaptureBlock block_;
  std::size_t size_ = 0;
};

}  // namespace review
