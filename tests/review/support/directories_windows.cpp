// Windows: one CreateDirectoryW with default security, and the attributes for the existence test.
#include <windows.h>

#include "support/directories.hpp"
#include "support/path_text.hpp"

namespace review {

DirectoryAttempt make_one_directory(const std::filesystem::path& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return {};
  // Read before the message is built, since the path conversion and allocations there may replace
  // the thread's last error.
  const DWORD error = GetLastError();
  // A name already taken gives ERROR_ALREADY_EXISTS and so failed; is_existing_directory tells
  // that case apart.
  return DirectoryAttempt{error == ERROR_PATH_NOT_FOUND ? DirectoryAttempt::Result::parent_missing
                                                        : DirectoryAttempt::Result::failed,
                          system_error("create directory '" + path_to_utf8(path) + "'", error)};
}

bool is_existing_directory(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would pass for a missing
  // path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace review
