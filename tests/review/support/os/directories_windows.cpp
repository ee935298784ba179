// Windows: one CreateDirectoryW with default security, and the attributes of the name itself
// (GetFileAttributesW does not follow a reparse point) for what is there; no owner is looked at.
#include <windows.h>

#include "support/os/directories.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

DirectoryAttempt make_one_directory(const std::filesystem::path& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return {};
  const DWORD error = GetLastError();
  return DirectoryAttempt{error == ERROR_PATH_NOT_FOUND ? DirectoryAttempt::Result::parent_missing
                                                        : DirectoryAttempt::Result::failed,
                          base::system_error("create directory " + quoted_path(path), error)};
}

PathKind path_kind(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::other;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::link;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::directory : PathKind::other;
}

// Left as it is: %TEMP% is each user's own, not shared with other users as /tmp is.
ExistingPath existing_path(const std::filesystem::path& path) {
  return {path_kind(path), std::nullopt};
}

}  // namespace review
