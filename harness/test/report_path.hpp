// A path from std::source_location as the harness's reports show it: with the build platform's
// separator. The tests write it out themselves rather than ask the harness, whose form it checks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harness::test {

inline std::string report_path(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return out;
}

}  // namespace harness::test

