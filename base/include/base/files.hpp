// Files for build systems and CI servers, such as the harness's reports: written where the path
// points as a shell's `>` would write them, whole where the system allows it, with their place
// checked before, and marker files.
// Paths are UTF-8. One implementation file per platform (files_posix.cpp, files_windows.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace base {

// Writes the bytes to what the path names, without destroying what stands there:
//  - Nothing, or a regular file: the bytes go to a new file beside it that is then renamed over
//    it, so that a reader sees the old file or the whole new one. A replaced file keeps its
//    permission bits (not set-user-ID, set-group-ID or sticky: the new file has a new owner);
//    a new one gets 0666 under the umask. When the directory takes no new file, or refuses the
//    rename (read-only, sticky), a writable file is rewritten in place instead.
//  - A symbolic link: the same for the file that the link resolves to (a dangling link's target
//    is made); the link stays a link.
//  - Anything else that exists, a device (/dev/null, NUL, CON, \\.\...), a FIFO, a terminal, a
//    socket, /dev/stdout: opened and written directly, with no temporary file.
//  - A directory: an error, as with `>`.
// On failure no temporary file is left behind, and the error says what was being done.
std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes);

// What keeps write_output_file from writing to a path, found before anything is written.
struct OutputPlaceError {
  enum class Refused : std::uint8_t {
    file,                // the path itself: a directory, a socket, a file or device that may not
                         // be written, or a lookup that failed
    directory_not_made,  // a missing directory on the way that could not be made
    directory_closed,    // the directory that the new file would be made in takes none
  };
  Refused refused = Refused::file;
  std::string path;  // the path that refused: the file, or the directory
  Error error;
};

// Readies the place that write_output_file is to write later and says whether it can: the
// missing directories on the way are made as `mkdir -p` makes them, and the rest is judged by the
// writer's own rules, so that a run can refuse a report it could not write before it starts.
// The file itself is never created, emptied or replaced, and a FIFO or a device is not opened:
// nothing blocks, and no reader sees a writer come and go. What cannot be foreseen (a full disk,
// a place that changes meanwhile) still fails when the file is written.
std::expected<void, OutputPlaceError> prepare_output_file(const std::string& path);

// Whether the two paths name one file as write_output_file sees it. Both exist: they are one
// file after following links (one device and inode; on Windows one volume and file index, or
// one device name). Either is missing: the directories they would be made in are one and the
// final names are equal, after resolving a link at the final name as the writer does.
// Devices count too: /dev/null is the same file as /dev/null.
std::expected<bool, Error> same_file(const std::string& a, const std::string& b);

// Creates the file, empty, or empties it when it exists.
std::expected<void, Error> create_empty_file(const std::string& path);

// Removes the file; a file that is not there counts as removed.
std::expected<void, Error> remove_file(const std::string& path);

// The name of a temporary file beside a target: "." with 16 random hexadecimal digits and ".tmp".
// It is as long whatever the target is called, so that a target with a name of the longest
// length the system allows still has room beside it.
std::expected<std::string, Error> temporary_file_name();

// Fills the bytes from the system's source of random bits (getentropy; rand_s, which draws on
// RtlGenRandom).
std::expected<void, Error> random_bytes(std::span<unsigned char> bytes);

using TemporaryNames = std::function<std::expected<std::string, Error>()>;

// write_output_file with the temporary names taken from `names` instead of temporary_file_name,
// so that tests can plant files at the names the writer will try.
std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes,
                                             const TemporaryNames& names);

}  // namespace base
