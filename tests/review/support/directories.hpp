// Creating a directory together with its missing ancestors, where a directory that already
// exists, or that another thread has just made, counts as made at every level.
#pragma once

#include <expected>
#include <filesystem>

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

// Whether the path names an existing directory (following symbolic links).
bool is_existing_directory(const std::filesystem::path& path);

}  // namespace review
