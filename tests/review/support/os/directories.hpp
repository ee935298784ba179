// Creating a directory together with its missing ancestors, where a directory that already
// exists, or that another thread has just made, counts as made at every level. A symbolic link
// (on Windows any reparse point) in place of a directory does not count: the temporary directory
// is shared with every user of the machine, and following a link planted there would write the
// fixture wherever it points.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace review {

std::expected<void, base::Error> make_directories(const std::filesystem::path& path);

// The same for a directory that is to be the caller's own, at a name that others can know in
// advance (a scratch root): when the directory was there already, it is taken only when it is
// this user's alone, since another user who made it first could have planted files or links in
// it, and could change it while the tool runs there. A directory this call made is taken
// whatever its mode. Only the path itself is held to this, not its ancestors.
std::expected<void, base::Error> make_own_directory(const std::filesystem::path& path);

// One attempt at one directory, made by the platform file (mkdir, CreateDirectoryW).
struct DirectoryAttempt {
  enum class Result { made, parent_missing, failed };
  Result result = Result::made;
  base::Error error{};  // when not made
};
DirectoryAttempt make_one_directory(const std::filesystem::path& path);

// What the path itself names, a link not followed (lstat, GetFileAttributesW).
enum class PathKind { directory, link, other };
PathKind path_kind(const std::filesystem::path& path);

// The description of the failure for a name that exists as a link is base::link_refusal().

// What the path itself names, and for a directory why it is not this user's alone, when it is
// not: another user owns it, or users besides its owner can write to it (lstat). Told from one
// look at the name, so that the two agree.
struct ExistingPath {
  PathKind kind = PathKind::other;
  std::optional<std::string> not_own;  // the description of the failure; directories only
};
ExistingPath existing_path(const std::filesystem::path& path);

}  // namespace review
