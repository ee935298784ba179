// The arena of one tree: everything a tree holds (elements, members, the headers of arrays and
// objects, strings) is carved out of a few big blocks, released together with the document. Two
// regions share the blocks' growth: one for 8-byte-aligned objects, one for the bytes of text, so
// that strings need no padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace json::detail {

class Arena {
 public:
  // `first_block`: the size of each region's first block; later blocks double.
  explicit Arena(std::size_t first_block) noexcept;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Room for `count` objects of type T, not yet constructed. Nothing in the arena is ever
  // destroyed: what lives here owns nothing.
  template <class T>
  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= alignment);
    return static_cast<T*>(aligned_.take(count * sizeof(T), *this));
  }

  template <class T, class... Args>
  T* create(Args&&... args) {
    return ::new (allocate<T>(1)) T(std::forward<Args>(args)...);
  }

  char* bytes(std::size_t count) { return static_cast<char*>(bytes_.take(count, *this)); }

  // Room for up to `count` bytes of text, taken only by take_room: for text whose length is
  // known only once it is written there. Nothing else may be taken from the arena in between.
  char* room(std::size_t count) {
    if (static_cast<std::size_t>(bytes_.end - bytes_.next) < count) refill_room(count);
    return bytes_.next;
  }
  void take_room(std::size_t count) noexcept { bytes_.next += count; }

 private:
  static constexpr std::size_t alignment = 8;

  struct Block {
    Block* previous;
    std::size_t size;
  };

  struct Region {
    char* next = nullptr;
    char* end = nullptr;
    std::size_t next_block;
    std::size_t round;  // 1 for bytes, `alignment` for objects

    void* take(std::size_t size, Arena& arena) {
      size = (size + round - 1) & ~(round - 1);
      if (static_cast<std::size_t>(end - next) < size) return arena.refill(*this, size);
      void* p = next;
      next += size;
      return p;
    }
  };

  void* refill(Region& region, std::size_t size);
  void refill_room(std::size_t size);
  char* new_block(std::size_t size);

  Block* blocks_ = nullptr;
  Region aligned_;
  Region bytes_;
};

}  // namespace json::detail
