// Windows files: CreateFileW on the UTF-16 path, with handles that no started program inherits,
// MoveFileExW, which replaces the target in one step, and CreateDirectoryW for the directories
// that a place needs.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/files.hpp"
#include "base/handle.hpp"
#include "base/utf16.hpp"

namespace base {
namespace {

// Every name is random, so a clash means someone else's file; a few clashes in a row mean that
// something makes them on purpose.
constexpr int temporary_name_attempts = 8;

std::unexpected<Error> failure(std::string operation, DWORD code) {
  return std::unexpected(system_error(std::move(operation), code));
}

Handle open_for_writing(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  return Handle(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

constexpr DWORD max_chunk = 1U << 20U;

std::expected<void, Error> write_all(HANDLE handle, std::string_view bytes,
                                     const std::string& path) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() < max_chunk ? static_cast<DWORD>(bytes.size()) : max_chunk;
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) {
      return failure("write '" + path + "'", GetLastError());
    }
    if (written == 0) return failure("write '" + path + "'", ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  return {};
}

// Writes the bytes through the handle and closes it; closing reports a write that the system
// could not complete.
std::expected<void, Error> write_and_close(Handle handle, std::string_view bytes,
                                           const std::string& path) {
  auto written = write_all(handle.get(), bytes, path);
  auto closed = handle.close("write '" + path + "'");
  if (!closed && written) return std::unexpected(std::move(closed.error()));
  return written;
}

// Rewrites an existing file where it stands (`disposition` TRUNCATE_EXISTING) or through a
// link to a missing file (CREATE_ALWAYS, which makes the link's target).
std::expected<void, Error> write_in_place(const std::string& path, std::string_view bytes,
                                          DWORD disposition) {
  const std::wstring wide = to_utf16(path);
  Handle handle(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return failure("open '" + path + "' for writing", GetLastError());
  return write_and_close(std::move(handle), bytes, path);
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The directory part of a path with its separator ("C:\dir\", "dir/", "C:", ""), and the name.
struct SplitPath {
  std::string directory;
  std::string name;
};

SplitPath split_path(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) return {path.substr(0, slash + 1), path.substr(slash + 1)};
  if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
  return {"", path};
}

bool is_reparse_point(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The path of the file that an open handle reaches, links resolved ("\\?\C:\dir\name").
std::expected<std::string, Error> final_path(HANDLE handle, const std::string& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return failure("resolve the link '" + path + "'", GetLastError());
    if (length < buffer.size()) return to_utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

bool may_write_in_place(DWORD code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT || code == ERROR_SHARING_VIOLATION;
}

// Writes the bytes to a new file beside the target and renames it over the target, which exists
// when `replaces` says so.
std::expected<void, Error> write_beside(const std::string& target, std::string_view bytes,
                                        bool replaces, const TemporaryNames& names) {
  const SplitPath split = split_path(target);
  std::string temporary;
  Handle handle;
  DWORD create_error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < temporary_name_attempts && create_error == ERROR_FILE_EXISTS;
       ++attempt) {
    auto name = names();
    if (!name) return std::unexpected(std::move(name.error()));
    temporary = split.directory + *name;
    const std::wstring wide = to_utf16(temporary);
    // CREATE_NEW fails on any name that exists, a link included, so that nothing planted there
    // is written through.
    handle = Handle(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    create_error = handle ? ERROR_SUCCESS : GetLastError();
    if (create_error == ERROR_ALREADY_EXISTS) create_error = ERROR_FILE_EXISTS;
  }
  if (!handle) {
    if (replaces && may_write_in_place(create_error)) {
      return write_in_place(target, bytes, TRUNCATE_EXISTING);
    }
    return failure("create '" + temporary + "'", create_error);
  }
  auto written = write_and_close(std::move(handle), bytes, temporary);
  const std::wstring from = to_utf16(temporary);
  if (written) {
    const std::wstring to = to_utf16(target);
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
      const DWORD code = GetLastError();
      DeleteFileW(from.c_str());
      // A file that another program holds open without sharing its deletion cannot be renamed
      // over, but may still take the bytes.
      if (replaces && may_write_in_place(code)) {
        return write_in_place(target, bytes, TRUNCATE_EXISTING);
      }
      return failure("rename '" + temporary + "' to '" + target + "'", code);
    }
  }
  if (!written) DeleteFileW(from.c_str());
  return written;
}

std::expected<std::string, Error> random_temporary_name() { return temporary_file_name(); }

// What a path names for same_file: a device by its full name, an existing file by its volume and
// index, a missing one by the deepest existing directory on its way and the names below it.
struct Place {
  std::wstring device;
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  std::vector<std::wstring> names;
};

bool equal_ignoring_case(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool operator==(const Place& a, const Place& b) {
  if (!equal_ignoring_case(a.device, b.device)) return false;
  if (a.volume != b.volume || a.index_high != b.index_high || a.index_low != b.index_low) {
    return false;
  }
  if (a.names.size() != b.names.size()) return false;
  for (std::size_t i = 0; i < a.names.size(); ++i) {
    if (!equal_ignoring_case(a.names[i], b.names[i])) return false;
  }
  return true;
}

std::expected<std::wstring, Error> full_path(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return failure("look up '" + path + "'", GetLastError());
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length);
  }
}

// A full path in its parent and its final name; a root ("C:\", "\\server\share\") has no parent.
bool split_full_path(const std::wstring& path, std::wstring& parent, std::wstring& name) {
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1])) --end;
  const std::size_t slash = path.find_last_of(L"\\/", end == 0 ? 0 : end - 1);
  if (slash == std::wstring::npos || slash + 1 >= end) return false;
  parent = path.substr(0, slash + 1);
  name = path.substr(slash + 1, end - slash - 1);
  return true;
}

std::expected<Place, Error> place_of_full(const std::wstring& path, const std::string& shown) {
  Handle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = GetFileInformationByHandle(handle.get(), &info);
    const DWORD code = GetLastError();
    handle.reset();
    if (known == 0) return failure("look up '" + shown + "'", code);
    return Place{{}, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, {}};
  }
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
    return failure("look up '" + shown + "'", code);
  }
  std::wstring parent;
  std::wstring name;
  if (!split_full_path(path, parent, name)) return failure("look up '" + shown + "'", code);
  auto place = place_of_full(parent, shown);
  if (!place) return place;
  place->names.push_back(name);
  return place;
}

std::expected<Place, Error> place_of(const std::string& path) {
  if (path.empty()) return failure("look up ''", ERROR_PATH_NOT_FOUND);
  auto full = full_path(path);
  if (!full) return std::unexpected(std::move(full.error()));
  // GetFullPathNameW gives the legacy device names (NUL, CON, COM1, in any directory) and
  // paths of the device namespace in the form \\.\NAME.
  if (full->starts_with(L"\\\\.\\")) return Place{*full, 0, 0, 0, {}};
  return place_of_full(*full, path);
}

using Refused = OutputPlaceError::Refused;

// A directory is refused by the check itself, not by a failed call. Its code is
// ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK's headers define and Wine has no text for;
// the words are those that POSIX systems give for EISDIR.
std::unexpected<OutputPlaceError> directory_refusal(const std::string& path) {
  constexpr DWORD directory_not_supported = 336;
  return std::unexpected(OutputPlaceError{
      Refused::file, path,
      Error{"write '" + path + "'", "Is a directory", directory_not_supported}});
}

std::unexpected<OutputPlaceError> refusal(Refused refused, const std::string& path,
                                          std::string operation, DWORD code) {
  return std::unexpected(
      OutputPlaceError{refused, path, system_error(std::move(operation), code)});
}

bool is_missing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY;
}

// Without its trailing separators, except where that would leave nothing or the root of a drive.
std::string without_trailing_separators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         !(path.size() == 3 && path[1] == ':')) {
    path.pop_back();
  }
  return path;
}

// `mkdir -p`: a directory that exists, or that someone else makes meanwhile, counts as made.
std::expected<void, OutputPlaceError> make_directories(const std::string& directory) {
  if (directory.empty()) return {};
  const std::string operation = "create the directory '" + directory + "'";
  const std::wstring wide = to_utf16(directory);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    return refusal(Refused::directory_not_made, directory, operation, ERROR_DIRECTORY);
  }
  if (const DWORD code = GetLastError(); !is_missing(code)) {
    return refusal(Refused::directory_not_made, directory, operation, code);
  }
  const std::string parent = without_trailing_separators(split_path(directory).directory);
  if (parent != directory) {
    if (auto made = make_directories(parent); !made) return made;
  }
  if (CreateDirectoryW(wide.c_str(), nullptr) == 0) {
    const DWORD code = GetLastError();
    attributes = GetFileAttributesW(wide.c_str());
    if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return refusal(Refused::directory_not_made, directory, operation, code);
    }
  }
  return {};
}

// Whether the directory takes a new file: one is made under a temporary name, as the writer's
// would be, and goes again when its handle closes. Rights on Windows are lists that only the
// attempt reads correctly.
std::expected<void, OutputPlaceError> check_new_file_in(const std::string& directory,
                                                        const std::string& shown) {
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < temporary_name_attempts && code == ERROR_FILE_EXISTS;
       ++attempt) {
    auto name = temporary_file_name();
    if (!name) {
      return std::unexpected(OutputPlaceError{Refused::directory_closed, shown, name.error()});
    }
    const std::wstring wide = to_utf16(directory + *name);
    Handle probe(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe) return {};
    code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) code = ERROR_FILE_EXISTS;
  }
  return refusal(Refused::directory_closed, shown, "create a file in '" + shown + "'", code);
}

// The place of something that exists, by the rules of write_output_file below.
std::expected<void, OutputPlaceError> check_existing(const std::string& path,
                                                     const std::wstring& wide) {
  // Links followed, as the writer's open follows them.
  Handle looked(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!looked) {
    const DWORD code = GetLastError();
    // A link to a missing file: the writer makes its target through it.
    if (is_missing(code) && is_reparse_point(wide)) return {};
    return refusal(Refused::file, path, "look up '" + path + "'", code);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(looked.get(), &info) == 0) {
    return refusal(Refused::file, path, "look up '" + path + "'", GetLastError());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return directory_refusal(path);
  }
  if (GetFileType(looked.get()) != FILE_TYPE_DISK) return {};
  looked.reset();
  // The writer's first step, which changes nothing: opened for writing, sharing everything.
  Handle opened(CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (opened) return {};
  const DWORD code = GetLastError();
  // Someone holds it open without sharing; that may be over when the report is written.
  if (code == ERROR_SHARING_VIOLATION) return {};
  return refusal(Refused::file, path, "open '" + path + "' for writing", code);
}

}  // namespace

std::expected<void, OutputPlaceError> prepare_output_file(const std::string& path) {
  auto full = full_path(path);
  if (!full) return std::unexpected(OutputPlaceError{Refused::file, path, full.error()});
  // NUL, CON, pipes and the rest of the device namespace are opened only when written: a pipe's
  // server would take the opening for its client.
  if (full->starts_with(L"\\\\.\\")) return {};
  const std::wstring wide = to_utf16(path);
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return check_existing(path, wide);
  }
  if (const DWORD code = GetLastError(); !is_missing(code)) {
    return refusal(Refused::file, path, "look up '" + path + "'", code);
  }
  const SplitPath split = split_path(path);
  if (split.name.empty()) {
    return directory_refusal(path);
  }
  const std::string directory = without_trailing_separators(split.directory);
  if (auto made = make_directories(directory); !made) return made;
  return check_new_file_in(split.directory, directory.empty() ? "." : directory);
}

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes,
                                             const TemporaryNames& names) {
  const std::wstring wide = to_utf16(path);
  // Opening what exists, without changing it, tells a device (NUL, CON, a pipe, \\.\...) from a
  // file on a disk. The sharing modes let anyone else keep it open.
  Handle handle(CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    const DWORD code = GetLastError();
    const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    // A link to a missing file: writing through it makes its target, and the link stays.
    if (missing && is_reparse_point(wide)) return write_in_place(path, bytes, CREATE_ALWAYS);
    // A directory, a read-only or locked file: the rename says why it cannot be replaced.
    return write_beside(path, bytes, !missing, names);
  }
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    return write_and_close(std::move(handle), bytes, path);
  }
  std::expected<std::string, Error> target = path;
  // The rename goes to the file that a link leads to, so that the link stays.
  if (is_reparse_point(wide)) target = final_path(handle.get(), path);
  handle.reset();
  if (!target) return std::unexpected(std::move(target.error()));
  return write_beside(*target, bytes, true, names);
}

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes) {
  return write_output_file(path, bytes, random_temporary_name);
}

// rand_s is the C runtime's door to the system's generator (RtlGenRandom); BCryptGenRandom would
// add bcrypt.dll (and, under Wine, the ucrtbase.dll that it loads) to every program start.
std::expected<void, Error> random_bytes(std::span<unsigned char> bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    unsigned int value = 0;
    if (const errno_t failed = rand_s(&value); failed != 0) {
      return std::unexpected(Error{"get random bits for a temporary file name",
                                   "rand_s failed with error " + std::to_string(failed), failed});
    }
    const std::size_t count = std::min(sizeof value, bytes.size() - at);
    std::memcpy(bytes.data() + at, &value, count);
    at += count;
  }
  return {};
}

std::expected<bool, Error> same_file(const std::string& a, const std::string& b) {
  auto first = place_of(a);
  if (!first) return std::unexpected(std::move(first.error()));
  auto second = place_of(b);
  if (!second) return std::unexpected(std::move(second.error()));
  return *first == *second;
}

std::expected<void, Error> create_empty_file(const std::string& path) {
  Handle handle = open_for_writing(path);
  if (!handle) return failure("create '" + path + "'", GetLastError());
  return handle.close("create '" + path + "'");
}

std::expected<void, Error> remove_file(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  if (DeleteFileW(wide.c_str()) == 0) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return failure("remove '" + path + "'", code);
    }
  }
  return {};
}

}  // namespace base
