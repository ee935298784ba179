// Windows files: CreateFileW on the UTF-16 path, with handles that no started program inherits,
// MoveFileExW, which replaces the target in one step, and CreateDirectoryW for the directories
// that a place needs.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/escape.hpp"
#include "base/files.hpp"
#include "base/handle.hpp"
#include "base/utf16.hpp"
#include "base/write_all.hpp"
#include "files_internal.hpp"

namespace base {

// Never made on Windows (see hold_output).
class HeldOutput {};

// The lock on a marker file: a handle that reads it and shares no reading, so that the same
// handle of a second run meets a sharing violation, while writers (a log appended to) and the
// removal, which share reading, still get in. Readers wait for the run's end: the file is empty
// while it is the marker.
class MarkerLock {
 public:
  explicit MarkerLock(Handle opened) : handle(std::move(opened)) {}
  Handle handle;
};

namespace {

// Every name is random, so a clash means someone else's file; a few clashes in a row mean that
// something makes them on purpose.
constexpr int temporary_name_attempts = 8;

std::unexpected<Error> failure(std::string operation, std::int64_t code) {
  return std::unexpected(system_error(std::move(operation), code));
}

using internal::operation_on;

// Closes a file that was written or created: closing reports a write that the system could not
// complete, and a test may make it report one.
std::expected<void, Error> close_file(Handle handle, const std::string& path,
                                      std::string operation) {
  auto closed = handle.close(operation);
  return internal::after_close(std::move(closed), path, std::move(operation));
}

constexpr DWORD max_chunk = 1U << 20U;

std::expected<void, Error> write_all(HANDLE handle, std::string_view bytes,
                                     std::string_view operation) {
  return base::write_all(
      bytes,
      [&](std::string_view rest) -> std::expected<std::size_t, Error> {
        const DWORD chunk = rest.size() < max_chunk ? static_cast<DWORD>(rest.size()) : max_chunk;
        DWORD written = 0;
        if (WriteFile(handle, rest.data(), chunk, &written, nullptr) == 0) {
          return std::unexpected(last_system_error(std::string(operation)));
        }
        return static_cast<std::size_t>(written);
      },
      operation);
}

// Writes the bytes through the handle and closes it; closing reports a write that the system
// could not complete.
std::expected<void, Error> write_and_close(Handle handle, std::string_view bytes,
                                           const std::string& path) {
  const std::string operation = operation_on("write", path);
  auto written = write_all(handle.get(), bytes, operation);
  auto closed = close_file(std::move(handle), path, operation);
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
  if (!handle) return failure(operation_on("open", path) + " for writing", GetLastError());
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
    if (length == 0) return failure(operation_on("resolve the link", path), GetLastError());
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
    return failure(operation_on("create", temporary), create_error);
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
      return failure(operation_on("rename", temporary) + " to " + quote_text(target, '\''), code);
    }
  }
  if (!written) DeleteFileW(from.c_str());
  return written;
}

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
    if (length == 0) return failure(operation_on("look up", path), GetLastError());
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
    if (known == 0) return failure(operation_on("look up", shown), code);
    return Place{{}, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, {}};
  }
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
    return failure(operation_on("look up", shown), code);
  }
  std::wstring parent;
  std::wstring name;
  if (!split_full_path(path, parent, name)) return failure(operation_on("look up", shown), code);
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
      Error{operation_on("write", path), "Is a directory", directory_not_supported}});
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

// The longest name of one file or directory that the system takes, in UTF-16 code units.
constexpr std::size_t longest_name = 255;

bool name_too_long(const std::string& name) { return to_utf16(name).size() > longest_name; }

// `mkdir -p`: a directory that exists, or that someone else makes meanwhile, counts as made. The
// directories that this call made are added to `made`, deepest last.
std::expected<void, OutputPlaceError> make_directories(const std::string& directory,
                                                       std::vector<std::string>& made) {
  if (directory.empty()) return {};
  const std::string operation = operation_on("create the directory", directory);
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
    if (auto parent_made = make_directories(parent, made); !parent_made) return parent_made;
  }
  if (CreateDirectoryW(wide.c_str(), nullptr) != 0) {
    made.push_back(directory);
    return {};
  }
  const DWORD code = GetLastError();
  attributes = GetFileAttributesW(wide.c_str());
  if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return refusal(Refused::directory_not_made, directory, operation, code);
  }
  return {};
}

// Judges what make_directories would do, changing nothing: the deepest directory on the way
// that exists must be a directory, and the names below it short enough. Gives that directory,
// with its separator ("" for the current one), for the caller's check that it takes new files.
std::expected<std::string, OutputPlaceError> check_directories(const std::string& directory) {
  std::string current = directory;
  std::vector<std::string> missing;  // deepest first
  while (!current.empty()) {
    const DWORD attributes = GetFileAttributesW(to_utf16(current).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return refusal(Refused::directory_not_made, current,
                       operation_on("create the directory", current), ERROR_DIRECTORY);
      }
      break;
    }
    const DWORD code = GetLastError();
    const std::string parent = without_trailing_separators(split_path(current).directory);
    if (!is_missing(code) || parent == current) {
      return refusal(Refused::directory_not_made, current,
                     operation_on("create the directory", current), code);
    }
    missing.push_back(current);
    current = parent;
  }
  for (const std::string& name : missing) {
    if (name_too_long(split_path(name).name)) {
      return refusal(Refused::directory_not_made, name, operation_on("create the directory", name),
                     ERROR_FILENAME_EXCED_RANGE);
    }
  }
  if (current.empty() || current.ends_with('\\') || current.ends_with('/') ||
      (current.size() == 2 && current[1] == ':')) {
    return current;
  }
  return current + "\\";
}

// Whether the directory takes a new file: one is made under a temporary name, as the writer's
// would be, and goes again when its handle closes. Rights on Windows are lists that only the
// attempt reads correctly.
std::expected<void, OutputPlaceError> check_new_file_in(const std::string& directory,
                                                        const std::string& shown,
                                                        const TemporaryNames& names) {
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < temporary_name_attempts && code == ERROR_FILE_EXISTS;
       ++attempt) {
    auto name = names();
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
  return refusal(Refused::directory_closed, shown, operation_on("create a file in", shown), code);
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
    return refusal(Refused::file, path, operation_on("look up", path), code);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(looked.get(), &info) == 0) {
    return refusal(Refused::file, path, operation_on("look up", path), GetLastError());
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
  return refusal(Refused::file, path, operation_on("open", path) + " for writing", code);
}

}  // namespace

namespace internal {

// Opens a device as the writer will, and closes it again: NUL and CON take the opening without a
// trace, and a name that the system cannot open (under Wine, "dir\NUL" while dir is missing) is
// refused before the run instead of at its end. A pipe is not opened: its server would take the
// opening for its client.
std::expected<void, OutputPlaceError> check_device(const std::string& path,
                                                   const std::wstring& full) {
  constexpr std::wstring_view pipes = L"\\\\.\\pipe\\";
  if (full.size() >= pipes.size() &&
      equal_ignoring_case(full.substr(0, pipes.size()), std::wstring(pipes))) {
    return {};
  }
  const std::wstring wide = to_utf16(path);
  Handle opened(CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened) {
    return refusal(Refused::file, path, operation_on("open", path) + " for writing",
                   GetLastError());
  }
  return {};
}

// Judges the place of write_output_file, changing nothing (a probe file in the directory goes
// again when its handle closes); gives the directory that the new file would be made in when the
// path names nothing yet.
std::expected<std::optional<std::string>, OutputPlaceError> judge_place(
    const std::string& path, const TemporaryNames& names) {
  auto full = full_path(path);
  if (!full) return std::unexpected(OutputPlaceError{Refused::file, path, full.error()});
  // NUL, CON, pipes and the rest of the device namespace.
  if (full->starts_with(L"\\\\.\\")) {
    if (auto checked = check_device(path, *full); !checked) return std::unexpected(checked.error());
    return std::nullopt;
  }
  const std::wstring wide = to_utf16(path);
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (auto checked = check_existing(path, wide); !checked) {
      return std::unexpected(checked.error());
    }
    return std::nullopt;
  }
  if (const DWORD code = GetLastError(); !is_missing(code)) {
    return refusal(Refused::file, path, operation_on("look up", path), code);
  }
  const SplitPath split = split_path(path);
  if (split.name.empty()) return directory_refusal(path);
  if (name_too_long(split.name)) {
    return refusal(Refused::file, path, operation_on("look up", path), ERROR_FILENAME_EXCED_RANGE);
  }
  const std::string directory = without_trailing_separators(split.directory);
  auto existing = check_directories(directory);
  if (!existing) return std::unexpected(std::move(existing.error()));
  // Where the first directory or the file itself would be made.
  const std::string shown = without_trailing_separators(*existing);
  if (auto probed = check_new_file_in(*existing, shown.empty() ? "." : shown, names); !probed) {
    return std::unexpected(probed.error());
  }
  return split.directory;
}

}  // namespace internal

namespace internal {

std::expected<void, OutputPlaceError> make_place(const std::string& directory,
                                                 std::vector<std::string>& made,
                                                 const TemporaryNames& names) {
  const std::string bare = without_trailing_separators(directory);
  if (auto made_all = make_directories(bare, made); !made_all) return made_all;
  return check_new_file_in(directory, bare.empty() ? "." : bare, names);
}

// Pipes are not opened before the report is written: a pipe's server would take the opening for
// its client.
std::expected<std::shared_ptr<HeldOutput>, OutputPlaceError> hold_output(
    const std::string& /*path*/) {
  return nullptr;
}

std::expected<void, Error> write_held(HeldOutput& /*held*/, const std::string& path,
                                      std::string_view bytes) {
  return write_output_file(path, bytes);
}

}  // namespace internal

void remove_made_directories(const PreparedPlace& place) {
  for (auto it = place.made_directories.rbegin(); it != place.made_directories.rend(); ++it) {
    RemoveDirectoryW(to_utf16(*it).c_str());
  }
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
  // Every name of a file with other hard links shows the new bytes only when the file itself is
  // rewritten, as `>` rewrites it; a rename would leave the other names on the old report.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle.get(), &info) != 0 && info.nNumberOfLinks > 1) {
    handle.reset();
    return write_in_place(path, bytes, TRUNCATE_EXISTING);
  }
  std::expected<std::string, Error> target = path;
  // The rename goes to the file that a link leads to, so that the link stays.
  if (is_reparse_point(wide)) target = final_path(handle.get(), path);
  handle.reset();
  if (!target) return std::unexpected(std::move(target.error()));
  return write_beside(*target, bytes, true, names);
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

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool in_device_namespace(const std::string& path) {
  auto full = full_path(path);
  return full && full->starts_with(L"\\\\.\\");
}

// Whether a new file may be made at the path, by a probe in its directory.
std::expected<void, Error> check_new_file(const std::string& path, const std::string& operation) {
  const SplitPath split = split_path(path);
  if (name_too_long(split.name)) return failure(operation, ERROR_FILENAME_EXCED_RANGE);
  const std::string directory = without_trailing_separators(split.directory);
  auto probed =
      check_new_file_in(split.directory, directory.empty() ? "." : directory, temporary_file_name);
  if (!probed) return failure(operation, probed.error().error.code);
  return {};
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow};
}

bool is_empty(const BY_HANDLE_FILE_INFORMATION& info) {
  return info.nFileSizeHigh == 0 && info.nFileSizeLow == 0;
}

// The name itself, a link not followed.
Handle open_name(const std::string& path, DWORD access) {
  return Handle(CreateFileW(to_utf16(path).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// What stands at a path, in the words of a refusal.
std::string_view kind_of(const BY_HANDLE_FILE_INFORMATION& info) {
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "a symbolic link";
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a directory";
  if (!is_empty(info)) return "a file that is not empty";
  return "a file";
}

// Takes over the marker file that exists when it is an empty regular file, which holds nothing
// to lose; anything else is refused with what it is. Windows has no owner to compare here that
// the file's rights would not already say.
std::expected<FileIdentity, Error> take_over(const std::string& path,
                                             const std::string& operation) {
  Handle looked = open_name(path, FILE_READ_ATTRIBUTES);
  if (!looked) return failure(operation, GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(looked.get(), &info) == 0) {
    return failure(operation, GetLastError());
  }
  if (GetFileType(looked.get()) != FILE_TYPE_DISK) {
    return std::unexpected(Error{operation, "it is a device", 0});
  }
  if (const std::string_view kind = kind_of(info); kind != "a file") {
    return std::unexpected(Error{operation, "it is " + std::string(kind), 0});
  }
  return identity_of(info);
}

}  // namespace

namespace internal {

// write_file's in-place writes, by the policy's rules for links and for what exists. Gives the
// identity of the file written, read through its handle before the close.
std::expected<FileIdentity, Error> write_in_place(const std::string& path, std::string_view bytes,
                                                   const WritePolicy& policy) {
  using Existing = WritePolicy::Existing;
  const bool only_made = policy.existing != Existing::replaced;
  const bool links_refused = policy.links == WritePolicy::Links::refused;
  const std::string open_operation =
      only_made ? operation_on("create", path) : operation_on("open", path);
  // OPEN_ALWAYS rather than CREATE_ALWAYS: a link must be seen before anything of it is changed.
  // CREATE_NEW fails on any name that exists, a link included.
  const DWORD disposition = policy.existing == Existing::refused ? CREATE_NEW : OPEN_ALWAYS;
  Handle file(CreateFileW(
      to_utf16(path).c_str(), GENERIC_WRITE, share_all, nullptr, disposition,
      FILE_ATTRIBUTE_NORMAL | (links_refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
  if (!file) return failure(open_operation, GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.get(), &info) == 0) {
    return failure(open_operation, GetLastError());
  }
  if (links_refused && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::unexpected(Error{open_operation, std::string(link_refusal()), 0});
  }
  if (policy.existing == Existing::replaced && SetEndOfFile(file.get()) == 0) {
    return failure(open_operation, GetLastError());
  }
  const std::string operation = only_made ? open_operation : operation_on("write", path);
  auto written = write_all(file.get(), bytes, operation);
  auto closed = close_file(std::move(file), path, operation);
  if (written && !closed) written = std::unexpected(std::move(closed.error()));
  if (!written) {
    // Made exclusively a moment ago, so this run's own.
    if (policy.existing == Existing::refused) DeleteFileW(to_utf16(path).c_str());
    return std::unexpected(std::move(written.error()));
  }
  return identity_of(info);
}

}  // namespace internal

std::string_view link_refusal() {
  return "it exists as a reparse point (a symbolic link or junction), which is not followed";
}

std::expected<void, Error> check_touch_place(const std::string& path) {
  if (in_device_namespace(path)) return {};
  const std::wstring wide = to_utf16(path);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (!is_missing(code)) return failure(operation_on("create", path), code);
    return check_new_file(path, operation_on("create", path));
  }
  // The right to set the times, asked for as touch_file asks for it, changes nothing.
  Handle existing(CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, share_all, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!existing) return failure(operation_on("update the times of", path), GetLastError());
  return {};
}

std::expected<void, Error> touch_file(const std::string& path) {
  // NUL, CON and pipes have no times to set, and are not opened.
  if (in_device_namespace(path)) return {};
  const std::wstring wide = to_utf16(path);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (!is_missing(code)) return failure(operation_on("create", path), code);
    return write_file(path, "", touched_file);
  }
  const std::string operation = operation_on("update the times of", path);
  // The right to set the times alone: the file is neither emptied nor written.
  Handle handle(CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, share_all, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return failure(operation, GetLastError());
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  if (SetFileTime(handle.get(), nullptr, &now, &now) == 0) {
    return failure(operation, GetLastError());
  }
  return handle.close(operation);
}

namespace {

// Opens the marker's lock (see MarkerLock) on the file that take_over found; `expected` is the
// identity that the file must have.
std::expected<std::shared_ptr<MarkerLock>, Error> lock_marker(const std::string& path,
                                                              const std::string& operation,
                                                              const FileIdentity& expected) {
  Handle handle(CreateFileW(to_utf16(path).c_str(), FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) {
      return std::unexpected(Error{operation, "another run holds it", 0});
    }
    return failure(operation, code);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle.get(), &info) == 0) {
    return failure(operation, GetLastError());
  }
  if (identity_of(info) != expected) {
    return std::unexpected(
        Error{operation, "it was replaced while it was being made; it is left as it is", 0});
  }
  return std::make_shared<MarkerLock>(std::move(handle));
}

// Why remove_marker_file would leave the file that `info` describes, or nothing.
std::optional<std::string> removal_refusal(const BY_HANDLE_FILE_INFORMATION& info,
                                           const FileIdentity& created) {
  const std::string_view kind = kind_of(info);
  const bool regular = kind != "a symbolic link" && kind != "a directory";
  if (!regular || identity_of(info) != created) {
    return "it is now " + std::string(regular ? "another file" : kind) +
           ", not the file that this run created; it is left as it is";
  }
  if (!is_empty(info)) {
    return std::string("the file that this run created holds data now; it is left as it is");
  }
  return std::nullopt;
}

// The marker's name opened for a look (and, with DELETE, its removal), or nothing when it is gone.
std::expected<Handle, Error> open_marker(const std::string& path, DWORD access,
                                         const std::string& operation) {
  Handle handle = open_name(path, access);
  if (!handle) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Handle();
    return failure(operation, code);
  }
  return handle;
}

}  // namespace

std::expected<void, Error> check_marker_place(const std::string& path) {
  const std::string operation = operation_on("create", path);
  if (in_device_namespace(path)) return std::unexpected(Error{operation, "it is a device", 0});
  if (GetFileAttributesW(to_utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    auto taken = take_over(path, operation);
    if (!taken) return std::unexpected(std::move(taken.error()));
    // Locked and let go at once: a marker that another run holds is refused.
    auto locked = lock_marker(path, operation, *taken);
    if (!locked) return std::unexpected(std::move(locked.error()));
    return {};
  }
  if (const DWORD code = GetLastError(); !is_missing(code)) return failure(operation, code);
  return check_new_file(path, operation);
}

std::expected<MarkerFile, Error> create_marker_file(const std::string& path) {
  const std::string operation = operation_on("create", path);
  if (in_device_namespace(path)) return std::unexpected(Error{operation, "it is a device", 0});
  auto made = internal::write_in_place(path, "", new_file_only);
  if (!made &&
      (made.error().code == ERROR_FILE_EXISTS || made.error().code == ERROR_ALREADY_EXISTS)) {
    made = take_over(path, operation);
  }
  if (!made) return std::unexpected(std::move(made.error()));
  auto locked = lock_marker(path, operation, *made);
  if (!locked) return std::unexpected(std::move(locked.error()));
  return MarkerFile(*made, std::move(*locked));
}

namespace {

// Whether what the open handle names may be removed as the run's marker.
std::expected<void, Error> removable_marker(const Handle& handle, const MarkerFile& marker,
                                            const std::string& operation) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle.get(), &info) == 0) {
    return failure(operation, GetLastError());
  }
  if (auto refused = removal_refusal(info, marker.identity())) {
    return std::unexpected(Error{operation, std::move(*refused), 0});
  }
  return {};
}

}  // namespace

std::expected<void, Error> check_marker_removal(const std::string& path,
                                                const MarkerFile& marker) {
  const std::string operation = operation_on("remove", path);
  auto handle = open_marker(path, FILE_READ_ATTRIBUTES, operation);
  if (!handle) return std::unexpected(std::move(handle.error()));
  if (!*handle) return {};
  return removable_marker(*handle, marker, operation);
}

std::expected<void, Error> remove_marker_file(const std::string& path, MarkerFile& marker) {
  const std::string operation = operation_on("remove", path);
  // Looked at and deleted through one handle: what is deleted is what was looked at.
  auto handle = open_marker(path, DELETE | FILE_READ_ATTRIBUTES, operation);
  if (!handle) return std::unexpected(std::move(handle.error()));
  if (!*handle) return {};
  if (auto removable = removable_marker(*handle, marker, operation); !removable) return removable;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (SetFileInformationByHandle(handle->get(), FileDispositionInfo, &disposition,
                                 sizeof disposition) == 0) {
    return failure(operation, GetLastError());
  }
  auto closed = handle->close(operation);
  // The file goes when its last handle, the lock, closes.
  marker.release();
  return closed;
}

namespace {

// Whether the path names what the standard handle writes to.
bool names_standard_handle(const std::string& path, DWORD which) {
  HANDLE standard = GetStdHandle(which);
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(standard);
  if (type == FILE_TYPE_CHAR) {
    DWORD mode = 0;
    auto full = full_path(path);
    return GetConsoleMode(standard, &mode) != 0 && full &&
           (equal_ignoring_case(*full, L"\\\\.\\CON") ||
            equal_ignoring_case(*full, L"\\\\.\\CONOUT$"));
  }
  if (type != FILE_TYPE_DISK) return false;
  Handle file(CreateFileW(to_utf16(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION mine{};
  BY_HANDLE_FILE_INFORMATION theirs{};
  return file && GetFileInformationByHandle(file.get(), &mine) != 0 &&
         GetFileInformationByHandle(standard, &theirs) != 0 &&
         identity_of(mine) == identity_of(theirs);
}

}  // namespace

std::optional<StandardStream> standard_stream_named(const std::string& path) {
  if (names_standard_handle(path, STD_OUTPUT_HANDLE)) return StandardStream::output;
  if (names_standard_handle(path, STD_ERROR_HANDLE)) return StandardStream::error;
  return std::nullopt;
}

}  // namespace base
