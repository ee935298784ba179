// Files that the harness writes for build systems and CI servers: whole reports that appear
// complete or not at all, and marker files. Paths are UTF-8. One implementation file per
// platform (file_posix.cpp, file_windows.cpp).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "error.hpp"

namespace harness::internal {

// Writes the bytes to a file beside the path and renames it to the path, replacing what was
// there, so that a reader never sees a part of it. On failure nothing is left behind.
std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes);

// Creates the file, empty, or empties it when it exists.
std::expected<void, Error> create_empty_file(const std::string& path);

// Removes the file; a file that is not there counts as removed.
std::expected<void, Error> remove_file(const std::string& path);

}  // namespace harness::internal
