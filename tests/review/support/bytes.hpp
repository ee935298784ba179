// A growable byte string for captured output. Unlike std::string it grows with realloc, which for
// large blocks moves pages instead of copying them, so capturing N bytes never needs 2N of memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

namespace review {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view bytes);
  Bytes(Bytes&& other) noexcept;
  Bytes& operator=(Bytes&& other) noexcept;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() = default;

  std::string_view view() const { return {data_.get(), size_}; }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

  // Free room after the bytes, at least `at_least` long; grows geometrically. Throws
  // std::bad_alloc when memory runs out.
  std::span<char> spare(std::size_t at_least);
  // Takes `count` bytes written into the room that spare() gave as part of the bytes.
  void commit(std::size_t count);
  void append(std::string_view bytes);

  friend bool operator==(const Bytes& a, std::string_view b) { return a.view() == b; }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace review
