// Positions are counted only when a failure is raised, so a successful parse pays nothing for
// them.
#include "position.hpp"

#include <algorithm>
#include <cstdint>

namespace json::detail {

ParseError error_at(ErrorCode code, std::string_view text, std::size_t offset) noexcept {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const auto line_feeds = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_feed = before.rfind('\n');
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  const std::size_t column = offset - line_start + (offset < text.size() ? 1 : 0);
  return ParseError{code, line_feeds + 1, static_cast<std::uint64_t>(column)};
}

}  // namespace json::detail
