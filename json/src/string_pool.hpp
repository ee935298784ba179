// The strings of one tree, short ones shared: values of the same short text point at one string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document.hpp"

namespace json::detail {

// Short strings recur in reports (rule names, stages, severities, requirement ids): a tree holds
// each short text once and its values share it. The pool remembers the last string of each hash
// slot only, so it costs a fixed 32 KiB and never a search.
class StringPool {
 public:
  const std::string& get(std::string_view s, Arena& arena) {
    if (s.empty()) return empty_string();
    if (s.size() > max_pooled) return arena.strings.emplace_back(s);
    if (slots_.empty()) slots_.resize(slot_count);
    const std::string*& slot = slots_[hash(s) & (slot_count - 1)];
    if (slot == nullptr || *slot != s) slot = &arena.strings.emplace_back(s);
    return *slot;
  }

 private:
  static constexpr std::size_t max_pooled = 32;
  static constexpr std::size_t slot_count = 4096;

  static std::uint64_t hash(std::string_view s) noexcept {
    std::uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h ^ (h >> 29);
  }

  std::vector<const std::string*> slots_;
};

}  // namespace json::detail
