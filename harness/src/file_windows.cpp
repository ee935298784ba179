// Windows files: CreateFileW on the UTF-16 path, with handles that no started program inherits,
// and MoveFileExW, which replaces the target in one step.
#include <windows.h>

#include "file.hpp"
#include "windows_text.hpp"

namespace harness::internal {
namespace {

// Joins what was being attempted with the system's text for the code, as a value that converts to
// either kind of result the functions below return.
std::unexpected<Error> failure(std::string doing, DWORD code) {
  return std::unexpected(Error{std::move(doing), windows_error_text(code)});
}

// CREATE_ALWAYS empties a file that already exists. The share mode of 0 keeps others from opening
// the file until the handle is closed, and the null security attributes keep the handle from being
// inherited.
HANDLE open_for_writing(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  return CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// 1,048,576 bytes. WriteFile takes its length as a 32-bit DWORD, so a longer text has to go in
// pieces.
constexpr DWORD max_chunk = 1U << 20U;

std::expected<void, Error> write_all(HANDLE handle, std::string_view bytes,
                                     const std::string& path) {
  while (!bytes.empty()) {
    // The size is compared before it is narrowed, so the cast cannot cut it. 2,500,000 bytes go
    // out as 1,048,576, 1,048,576 and 402,848.
    const DWORD chunk = bytes.size() < max_chunk ? static_cast<DWORD>(bytes.size()) : max_chunk;
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) {
      return failure("write '" + path + "'", GetLastError());
    }
    // A call that succeeds but writes nothing would leave the loop spinning on the same bytes, so
    // it counts as a write fault.
    if (written == 0) return failure("write '" + path + "'", ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes) {
  // The process id keeps two processes that write the same path apart, and the shared prefix keeps
  // both names in one directory.
  const std::string partial = path + ".partial-" + std::to_string(GetCurrentProcessId());
  const HANDLE handle = open_for_writing(partial);
  if (handle == INVALID_HANDLE_VALUE) return failure("create '" + partial + "'", GetLastError());
  auto written = write_all(handle, bytes, partial);
  // The handle is closed whatever happened, and before the move, which an open unshared handle
  // would block. An earlier write error is kept over a close error.
  if (CloseHandle(handle) == 0 && written) {
    written = failure("write '" + partial + "'", GetLastError());
  }
  if (written) {
    const std::wstring from = to_utf16(partial);
    const std::wstring to = to_utf16(path);
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
      written = failure("rename '" + partial + "' to '" + path + "'", GetLastError());
    }
  }
  // Any failure after the create removes the partial file. The delete's own result is ignored so
  // that the caller gets the first error.
  if (!written) {
    const std::wstring wide = to_utf16(partial);
    DeleteFileW(wide.c_str());
  }
  return written;
}

std::expected<void, Error> create_empty_file(const std::string& path) {
  const HANDLE handle = open_for_writing(path);
  if (handle == INVALID_HANDLE_VALUE) return failure("create '" + path + "'", GetLastError());
  CloseHandle(handle);
  return {};
}

std::expected<void, Error> remove_file(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  if (DeleteFileW(wide.c_str()) == 0) {
    const DWORD code = GetLastError();
    // A file or directory that is not there already meets the request, so only other codes are
    // errors.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return failure("remove '" + path + "'", code);
    }
  }
  return {};
}

}  // namespace harness::internal
