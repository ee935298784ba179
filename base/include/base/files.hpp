// Files for build systems and CI servers, such as the harness's reports: written where the path
// points as a shell's `>` would write them, whole where the system allows it, with their place
// checked before; files touched as `touch` does; and marker files that a run creates and removes.
// Paths are UTF-8. One implementation file per platform (files_posix.cpp, files_windows.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace base {

// A source of temporary file names (temporary_file_name below), which tests replace.
using TemporaryNames = std::function<std::expected<std::string, Error>()>;

// --- The one writer -----------------------------------------------------------------------------

// How write_file treats what a path names. Every file that the program writes goes through
// write_file; what differs between them is stated here.
struct WritePolicy {
  // A symbolic link (on Windows any reparse point) at the final name: written through to its
  // target, or refused and left as it is.
  enum class Links : std::uint8_t { followed, refused };
  // A new file beside the target renamed over it, so that a reader sees the old file or the
  // whole new one (see write_output_file); or the file itself opened and written.
  enum class Placement : std::uint8_t { beside_then_renamed, in_place };
  // What already exists at the path: replaced (emptied first when written in place), kept as it
  // is (only a missing file is made; nothing is emptied), or refused (exclusive creation).
  enum class Existing : std::uint8_t { replaced, kept, refused };
  Links links = Links::followed;
  Placement placement = Placement::beside_then_renamed;
  Existing existing = Existing::replaced;
};

// A report for a build system or CI server: write_output_file below.
inline constexpr WritePolicy report_file{WritePolicy::Links::followed,
                                         WritePolicy::Placement::beside_then_renamed,
                                         WritePolicy::Existing::replaced};
// A file in a directory that others may write to, such as a fixture below the shared temporary
// directory: a link planted at the name is refused, never written through; an existing file is
// opened where it stands and cut to length 0.
inline constexpr WritePolicy shared_directory_file{WritePolicy::Links::refused,
                                                   WritePolicy::Placement::in_place,
                                                   WritePolicy::Existing::replaced};
// A file that only this run may have made, such as a marker: created exclusively, never through
// a link.
inline constexpr WritePolicy new_file_only{WritePolicy::Links::refused,
                                           WritePolicy::Placement::in_place,
                                           WritePolicy::Existing::refused};
// A touched file where nothing was: made through a dangling link as `touch` makes it, and what
// appears there meanwhile is kept as it is (never emptied; a FIFO does not block the open).
inline constexpr WritePolicy touched_file{WritePolicy::Links::followed,
                                          WritePolicy::Placement::in_place,
                                          WritePolicy::Existing::kept};

// Writes the bytes to the path by the policy. Placement::beside_then_renamed is for followed
// links and replaced files (write_output_file); any other policy writes in place. Failures name
// the path: "open 'p'" or "write 'p'" for a replaced file, "create 'p'" for one that is only
// made; a refused link's description is link_refusal(). A file that Existing::refused made is
// removed again when its write or close fails.
std::expected<void, Error> write_file(const std::string& path, std::string_view bytes,
                                      const WritePolicy& policy);

// Why Links::refused did not write through a link: "it exists as a symbolic link, which is not
// followed" (on Windows, a reparse point).
std::string_view link_refusal();

// Writes the bytes to what the path names, without destroying what stands there (report_file):
//  - Nothing, or a regular file: the bytes go to a new file beside it that is then renamed over
//    it, so that a reader sees the old file or the whole new one. A replaced file keeps its
//    owner and group where the program may set them (as root; a group of its own) and its
//    permission bits (not set-user-ID, set-group-ID or sticky); a new one gets 0666 under the
//    umask. When the directory takes no new file, or refuses the rename (read-only, sticky), a
//    writable file is rewritten in place instead.
//  - A regular file with other hard links: rewritten in place, as `>` does, so that every name
//    shows the new bytes; a rename would leave the other names on the old file.
//  - A symbolic link: the same for the file that the link resolves to (a dangling link's target
//    is made); the link stays a link.
//  - Anything else that exists, a device (/dev/null, NUL, CON, \\.\...), a FIFO, a terminal, a
//    socket, /dev/stdout: opened and written directly, with no temporary file. The open never
//    blocks: a FIFO that nobody reads is an error ("nobody reads the FIFO").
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

// Judges the place that write_output_file is to write later by the writer's own rules, leaving
// nothing behind: the missing directories on the way must be possible to make as `mkdir -p` makes
// them (below a directory that takes them, with names the system takes), so that a run can refuse
// a report it could not write before it changes anything. Whether a directory takes a new file is
// asked of the directory itself: a file of a temporary name is made there and removed at once,
// since permission bits do not say it for root, nor for /sys or an immutable directory. The file
// itself is never created, emptied or replaced, and a FIFO or a device is not opened: nothing
// blocks, and no reader sees a writer come and go. What cannot be foreseen (a full disk, a place
// that changes meanwhile) still fails when the file is written.
std::expected<void, OutputPlaceError> check_output_place(const std::string& path);

// What prepare_output_file opened and holds for the writer: a FIFO, opened without blocking while
// its reader is there, so that the reader neither waits for the report nor sees a writer leave
// before it. One per platform; Windows holds nothing.
class HeldOutput;

// The directories that prepare_output_file made, deepest last, and what it holds open.
struct PreparedPlace {
  std::vector<std::string> made_directories;
  std::shared_ptr<HeldOutput> held;
};

// check_output_place, then the missing directories made; a FIFO at the path is opened for
// writing without blocking and held, and refused when nobody reads it ("nobody reads the FIFO").
// On a refusal the directories it made are removed again. `names` gives the names of the probe
// files, as for write_output_file.
std::expected<PreparedPlace, OutputPlaceError> prepare_output_file(const std::string& path);
std::expected<PreparedPlace, OutputPlaceError> prepare_output_file(const std::string& path,
                                                                   const TemporaryNames& names);

// write_output_file for a place that prepare_output_file prepared: through what it holds, if
// anything (closed after the write), else as write_output_file writes.
std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes,
                                             const PreparedPlace& place);

// Removes the directories that prepare_output_file made, deepest first, each only while it is
// empty: for a run that is refused after its report's place was prepared.
void remove_made_directories(const PreparedPlace& place);

// The program's standard output and standard error.
enum class StandardStream : std::uint8_t { output, error };

// Which of the program's standard output and error the path names: the same file, device or
// pipe, links followed (on Windows, the same disk file, or CON while the stream is the console).
// The null device names neither, as what goes there mixes with nothing; nor does a path that
// cannot be looked up. Output is asked first.
std::optional<StandardStream> standard_stream_named(const std::string& path);

// Whether the two paths name one file as write_output_file sees it. Both exist: they are one
// file after following links (one device and inode; on Windows one volume and file index, or
// one device name). Either is missing: the directories they would be made in are one and the
// final names are equal, after resolving a link at the final name as the writer does.
// Devices count too: /dev/null is the same file as /dev/null.
std::expected<bool, Error> same_file(const std::string& a, const std::string& b);

// --- Touched files (a build system's "touch it to say you know") -------------------------------

// What `touch` does: a file is created, empty, where nothing is (through a dangling link, its
// target); anything that exists has its times set to now and is never opened for writing, emptied
// or replaced. A FIFO or a device is not opened at all. The error's description says why.
std::expected<void, Error> touch_file(const std::string& path);

// Judges whether touch_file would succeed, leaving nothing behind.
std::expected<void, Error> check_touch_place(const std::string& path);

// --- Marker files (a file whose presence says something, removed when it no longer holds) --------

// The identity of a file: device and inode on POSIX, volume serial number and file index on
// Windows.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A marker file that this run created or took over: its identity, and the lock that it holds on
// the file for as long as the run lives (flock on POSIX; on Windows a handle whose sharing mode
// keeps any other such handle away), so that a second run with the same path does not take it
// over, and the lock goes with the process however it ends.
class MarkerLock;
class MarkerFile {
 public:
  MarkerFile(FileIdentity identity, std::shared_ptr<MarkerLock> lock)
      : identity_(identity), lock_(std::move(lock)) {}
  const FileIdentity& identity() const { return identity_; }
  // Gives the lock up, as remove_marker_file does once the file is gone.
  void release() { lock_.reset(); }

 private:
  FileIdentity identity_;
  std::shared_ptr<MarkerLock> lock_;
};

// Creates the marker file exclusively (O_CREAT|O_EXCL|O_NOFOLLOW; CREATE_NEW on Windows) where
// nothing is, or takes over an empty regular file of this user, which holds nothing to lose, and
// locks it. Anything else there is refused and left as it is: a file with content, a link, a
// directory, a FIFO, a device, a socket, another user's file, a marker that another live run
// holds; the error's description says which ("it is a symbolic link", "another run holds it").
std::expected<MarkerFile, Error> create_marker_file(const std::string& path);

// Judges whether create_marker_file would succeed, leaving nothing behind.
std::expected<void, Error> check_marker_place(const std::string& path);

// Judges whether remove_marker_file would remove the marker now, changing nothing: so that a run
// can say before its last words that the marker stays.
std::expected<void, Error> check_marker_removal(const std::string& path, const MarkerFile& marker);

// Removes the marker file only while it is still the one created: the same identity, a regular
// file, still empty; then gives up its lock. Anything else at the path is left, and the error's
// description says why; a marker that is gone counts as removed.
std::expected<void, Error> remove_marker_file(const std::string& path, MarkerFile& marker);

// --- A seam for tests ----------------------------------------------------------------------------

// Tests make the file layer's closes fail through this: every file that it writes or creates is
// closed, and then `fault`, when set, is asked with the file's path; a non-zero answer is taken
// as the error that the close reported (errno on POSIX, a system error code on Windows). The
// close itself always happens. An empty function puts the system's own answer back.
using CloseFault = std::function<std::int64_t(const std::string& path)>;
void set_close_fault(CloseFault fault);

// The name of a temporary file beside a target: "." with 16 random hexadecimal digits and ".tmp".
// It is as long whatever the target is called, so that a target with a name of the longest
// length the system allows still has room beside it.
std::expected<std::string, Error> temporary_file_name();

// Fills the bytes from the system's source of random bits (getentropy; rand_s, which draws on
// RtlGenRandom).
std::expected<void, Error> random_bytes(std::span<unsigned char> bytes);

// write_output_file with the temporary names taken from `names` instead of temporary_file_name,
// so that tests can plant files at the names the writer will try.
std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes,
                                             const TemporaryNames& names);

}  // namespace base
