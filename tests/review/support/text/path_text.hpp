// Paths from and to UTF-8 text, the same way on every platform (on Windows a path's narrow
// constructor would use the ANSI code page instead).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace review {

std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The root joined with a relative path whose components are separated by "/".
std::filesystem::path join_relative(const std::filesystem::path& root, std::string_view relative);

}  // namespace review
