// The texts of one tree, short ones shared: values and members of the same short text point at
// one stored text. A string value is stored as its length (LEB128) followed by its bytes; a member
// name as a view of its bytes, which the member refers to.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "arena.hpp"

namespace json::detail {

const std::string_view& empty_text() noexcept;
const char* empty_string() noexcept;  // a stored string of length 0

inline const std::string_view& store_name(std::string_view s, Arena& arena) {
  if (s.empty()) return empty_text();
  char* bytes = arena.bytes(s.size());
  std::memcpy(bytes, s.data(), s.size());
  return *arena.create<std::string_view>(bytes, s.size());
}

// The bytes of the stored length of a string of `size` bytes.
inline std::size_t length_prefix_size(std::size_t size) noexcept {
  std::size_t prefix = 1;
  for (std::size_t rest = size >> 7; rest != 0; rest >>= 7) ++prefix;
  return prefix;
}

inline char* write_length_prefix(char* p, std::size_t size) noexcept {
  for (; size >= 0x80; size >>= 7) *p++ = static_cast<char>(0x80 | (size & 0x7F));
  *p++ = static_cast<char>(size);
  return p;
}

inline const char* store_string(std::string_view s, Arena& arena) {
  if (s.empty()) return empty_string();
  char* const stored = arena.bytes(length_prefix_size(s.size()) + s.size());
  std::memcpy(write_length_prefix(stored, s.size()), s.data(), s.size());
  return stored;
}

// A string that the parser decoded into the arena itself, with room for its stored length (of
// the most it could have been) before its bytes: the length goes right before them.
inline const char* store_placed_string(std::string_view s) noexcept {
  char* const stored = const_cast<char*>(s.data()) - length_prefix_size(s.size());
  write_length_prefix(stored, s.size());
  return stored;
}

// A string that stays in the text that a tree was parsed from in place (parse_in_place): stored
// as a mark that no length begins with (80 00, a length of 0 written long) and the view itself.
inline constexpr char referred_mark[2] = {'\x80', '\x00'};

inline const char* store_referred_string(std::string_view s, Arena& arena) {
  char* const stored = arena.bytes(sizeof referred_mark + sizeof s);
  std::memcpy(stored, referred_mark, sizeof referred_mark);
  std::memcpy(stored + sizeof referred_mark, &s, sizeof s);
  return stored;
}

// A string stored with its length before its bytes (never a referred one: the pool's own).
inline std::string_view stored_plain_string(const char* stored) noexcept {
  std::size_t size = 0;
  unsigned shift = 0;
  auto byte = static_cast<unsigned char>(*stored++);
  while (byte & 0x80) {
    size |= static_cast<std::size_t>(byte & 0x7F) << shift;
    shift += 7;
    byte = static_cast<unsigned char>(*stored++);
  }
  size |= static_cast<std::size_t>(byte) << shift;
  return {stored, size};
}

// The text of a stored string of either form.
inline std::string_view stored_string(const char* stored) noexcept {
  if (stored[0] == referred_mark[0] && stored[1] == referred_mark[1]) {
    std::string_view referred;
    std::memcpy(&referred, stored + sizeof referred_mark, sizeof referred);
    return referred;
  }
  return stored_plain_string(stored);
}

// Short texts recur in reports (member names, rule names, stages, severities, requirement ids):
// a tree holds each short text once. Each pool remembers the last text of each hash slot only, so
// it costs a fixed table (sized by the text being parsed, at most 32 KiB) and never a search.
class StringPool {
 public:
  explicit StringPool(std::size_t text_size)
      : slot_count_(std::clamp<std::size_t>(std::bit_ceil(text_size / 16 + 1), 64, 4096)) {}

  const std::string_view& name(std::string_view s, Arena& arena) {
    if (s.size() > max_pooled || s.empty()) return store_name(s, arena);
    const std::string_view*& slot = slot_of(names_, s);
    if (slot == nullptr || slot->size() != s.size() || !same(slot->data(), s.data(), s.size())) {
      slot = &store_name(s, arena);
    }
    return *slot;
  }

  const char* string(std::string_view s, Arena& arena) {
    if (s.size() > max_pooled || s.empty()) return store_string(s, arena);
    const char*& slot = slot_of(strings_, s);
    if (slot == nullptr) {
      slot = store_string(s, arena);
    } else if (const std::string_view stored = stored_plain_string(slot);
               stored.size() != s.size() || !same(stored.data(), s.data(), s.size())) {
      slot = store_string(s, arena);
    }
    return slot;
  }

 private:
  static constexpr std::size_t max_pooled = 32;

  template <class T>
  T& slot_of(std::unique_ptr<T[]>& slots, std::string_view s) {
    if (!slots) slots = std::make_unique<T[]>(slot_count_);
    return slots[hash(s) & (slot_count_ - 1)];
  }

  static std::uint64_t load8(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  static std::uint64_t load4(const char* p) noexcept {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // The words that together cover every byte of a text of 1 to 32 bytes (some of them twice): the
  // first and last 8 (and the 8 after the first and before the last, above 16), or the first and
  // last 4, or single bytes. Fixed-size loads, so that no call to memcpy is made per text.
  template <class Visit>
  static void cover(const char* p, std::size_t n, Visit&& visit) noexcept {
    if (n >= 8) {
      visit(load8(p));
      visit(load8(p + n - 8));
      if (n > 16) {
        visit(load8(p + 8));
        visit(load8(p + n - 16));
      }
    } else if (n >= 4) {
      visit(load4(p) | load4(p + n - 4) << 32);
    } else {
      visit(std::uint64_t{static_cast<unsigned char>(p[0])} |
            std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
            std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
  }

  static std::uint64_t hash(std::string_view s) noexcept {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
    std::uint64_t h = s.size() * k;
    cover(s.data(), s.size(), [&h](std::uint64_t word) {
      h = (h ^ word) * k;
      h ^= h >> 32;
    });
    return h ^ (h >> 29);
  }

  // Equality of two texts of the same length, 1 to 32 bytes.
  static bool same(const char* a, const char* b, std::size_t n) noexcept {
    std::uint64_t differ = 0;
    std::uint64_t words[4];
    std::size_t count = 0;
    cover(a, n, [&](std::uint64_t word) { words[count++] = word; });
    count = 0;
    cover(b, n, [&](std::uint64_t word) { differ |= word ^ words[count++]; });
    return differ == 0;
  }

  std::size_t slot_count_;
  std::unique_ptr<const std::string_view*[]> names_;
  std::unique_ptr<const char*[]> strings_;
};

}  // namespace json::detail
