// What the review program's --help says after the harness's text: which tool it runs, and that
// its test cases' scratch roots stay, and where.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace review {

// `tool_path` is the program's tool_executable_path, or why it could not be found;
// `temp_directory` is where the scratch roots go, or why it could not be found.
std::string help_epilogue(const std::expected<std::string_view, base::Error>& tool_path,
                          const std::expected<std::filesystem::path, base::Error>& temp_directory);

}  // namespace review
