// The texts of one tree (strings and member names), short ones shared: values and members of the
// same short text point at one stored text.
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

// A text's bytes and the view of them, in the arena.
inline const std::string_view& store_text(std::string_view s, Arena& arena) {
  if (s.empty()) return empty_text();
  char* bytes = arena.bytes(s.size());
  std::memcpy(bytes, s.data(), s.size());
  return *arena.create<std::string_view>(bytes, s.size());
}

// Short texts recur in reports (member names, rule names, stages, severities, requirement ids):
// a tree holds each short text once. The pool remembers the last text of each hash slot only, so
// it costs a fixed table (sized by the text being parsed, at most 32 KiB) and never a search.
class StringPool {
 public:
  explicit StringPool(std::size_t text_size)
      : slot_count_(std::clamp<std::size_t>(std::bit_ceil(text_size / 16 + 1), 64, 4096)) {}

  const std::string_view& get(std::string_view s, Arena& arena) {
    if (s.size() > max_pooled || s.empty()) return store_text(s, arena);
    if (!slots_) slots_ = std::make_unique<const std::string_view*[]>(slot_count_);
    const std::string_view*& slot = slots_[hash(s) & (slot_count_ - 1)];
    if (slot == nullptr || *slot != s) slot = &store_text(s, arena);
    return *slot;
  }

 private:
  static constexpr std::size_t max_pooled = 32;

  static std::uint64_t load(const char* p, std::size_t n) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return word;
  }

  // Every byte of a text of up to 32 bytes takes part, read a word at a time.
  static std::uint64_t hash(std::string_view s) noexcept {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = n * k;
    const auto mix = [&](std::uint64_t word) { h = (h ^ word) * k; h ^= h >> 32; };
    if (n >= 8) {
      mix(load(p, 8));
      mix(load(p + n - 8, 8));
      if (n > 16) {
        mix(load(p + 8, 8));
        mix(load(p + n - 16, 8));
      }
    } else {
      mix(load(p, n));
    }
    return h ^ (h >> 29);
  }

  std::size_t slot_count_;
  std::unique_ptr<const std::string_view*[]> slots_;
};

}  // namespace json::detail
