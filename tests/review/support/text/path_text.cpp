// UTF-8 conversions of paths through char8_t, which std::filesystem reads as UTF-8 everywhere.
#include "support/text/path_text.hpp"

namespace review {

// Converts by copying code units one for one between char and char8_t strings; join_relative sends
// each component through path_from_utf8.
std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path join_relative(const std::filesystem::path& root, std::string_view relative) {
  std::filesystem::path joined = root;
  while (!relative.empty()) {
    const auto slash = relative.find('/');
    const std::string_view component = relative.substr(0, slash);
    // Empty components are dropped, so "/a//b/" adds just a and b. Appending "/a" whole would
    // replace the root on POSIX, since an absolute right side wins.
    if (!component.empty()) joined /= path_from_utf8(component);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
  }
  return joined;
}

}  // namespace review
