// Creating a directory together with its missing ancestors, where a directory that already
// exists, or that another thread has just made, counts as made at every level. A symbolic link
// (on Windows any reparse point) in place of a directory does not count: the temporary directory
// is shared with every user of the machine, and following a link planted there would write the
// fixture wherever it points.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "support/error.hpp"

namespace review {

std::expected<void, Error> make_directories(const std::filesystem::path& path);

// One attempt at one directory, made by the platform file (mkdir, CreateDirectoryW).
struct DirectoryAttempt {
  enum class Result { made, parent_missing, failed };
  Result result = Result::made;
  Error error{};  // when not made
};
DirectoryAttempt make_one_directory(const std::filesystem::path& path);

// What the path itself names, a link not followed (lstat, GetFileAttributesW).
enum class PathKind { directory, link, other };
PathKind path_kind(const std::filesystem::path& path);

// The description of the failure for a name that exists as a link.
std::string_view link_refusal();

}  // namespace review
