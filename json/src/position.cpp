// Positions are counted only when a failure is raised, so a successful parse pays nothing for
// them.
#include "position.hpp"

#include <algorithm>
#include <cstdint>

namespace json::detail {

// Turns a byte offset into the line and column of a parse failure, counting line feeds only in the
// stretches between decoded strings and moving the line start after the last one found.
ParseError error_at(ErrorCode code, std::string_view text, std::size_t offset) noexcept {
  return error_at(code, text, offset, {});
}

ParseError error_at(ErrorCode code, std::string_view text, std::size_t offset,
                    std::span<const TextSpan> decoded) noexcept {
  offset = std::min(offset, text.size());
  std::uint64_t line_feeds = 0;
  std::size_t line_start = 0;
  const auto count = [&](std::size_t from, std::size_t to) {
    const std::string_view part = text.substr(from, to - from);
    line_feeds += static_cast<std::uint64_t>(std::count(part.begin(), part.end(), '\n'));
    if (const std::size_t last_feed = part.rfind('\n'); last_feed != std::string_view::npos) {
      line_start = from + last_feed + 1;
    }
  };
  std::size_t counted_to = 0;
  for (const TextSpan& span : decoded) {
    if (span.begin >= offset) break;
    count(counted_to, span.begin);
    // Stopping at offset keeps the last count's range from running backwards, where to - from
    // would wrap.
    counted_to = std::min(span.end, offset);
  }
  count(counted_to, offset);
  // In "ab\ncd" the line starts at 3: offset 4 gives 4 - 3 + 1 = column 2, and the end, offset 5,
  // gives 5 - 3 = 2.
  const std::size_t column = offset - line_start + (offset < text.size() ? 1 : 0);
  return ParseError{code, line_feeds + 1, static_cast<std::uint64_t>(column)};
}

}  // namespace json::detail
