// POSIX files: open(2) with O_CLOEXEC so that no tool started by a test inherits them, write(2)
// retried on EINTR and short writes, rename(2), which replaces the target atomically, probe files
// made and removed at once, which judge a place before anything is written there, and flock(2),
// which keeps a marker file from a second run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "base/eintr.hpp"
#include "base/escape.hpp"
#include "base/file_descriptor.hpp"
#include "base/files.hpp"
#include "base/write_all.hpp"
#include "files_internal.hpp"

namespace base {

// A FIFO that the place check opened for the writer.
class HeldOutput {
 public:
  explicit HeldOutput(FileDescriptor opened) : fd(std::move(opened)) {}
  FileDescriptor fd;
};

// The lock on a marker file: an open descriptor of it, locked with flock(2). The lock belongs to
// the open file, so that it goes when the descriptor closes, with the process if need be.
class MarkerLock {
 public:
  explicit MarkerLock(FileDescriptor opened) : fd(std::move(opened)) {}
  FileDescriptor fd;
};

namespace {

// Linux's own limit on the links it follows in one lookup.
constexpr int max_link_hops = 40;
// Every name is random, so a clash means someone else's file; a few clashes in a row mean that
// something makes them on purpose.
constexpr int temporary_name_attempts = 8;

std::unexpected<Error> failure(std::string operation, std::int64_t error) {
  return std::unexpected(system_error(std::move(operation), error));
}

using internal::operation_on;

// Closes a file that was written or created: close(2) reports a write that the system could not
// complete (on NFS, a full quota), and a test may make it report one.
std::expected<void, Error> close_file(FileDescriptor fd, const std::string& path,
                                      std::string operation) {
  auto closed = fd.close(operation);
  return internal::after_close(std::move(closed), path, std::move(operation));
}

FileDescriptor open_retrying(const std::string& path, int flags, mode_t mode = 0) {
  return FileDescriptor(retry_on_eintr([&] { return ::open(path.c_str(), flags, mode); }));
}

std::expected<void, Error> write_all(int fd, std::string_view bytes, std::string_view operation) {
  return base::write_all(
      bytes,
      [&](std::string_view rest) -> std::expected<std::size_t, Error> {
        const ssize_t written =
            retry_on_eintr([&] { return ::write(fd, rest.data(), rest.size()); });
        if (written < 0) return std::unexpected(last_system_error(std::string(operation)));
        return static_cast<std::size_t>(written);
      },
      operation);
}

// Writes the bytes through the open descriptor and closes it; the first failure is reported.
std::expected<void, Error> write_and_close(FileDescriptor fd, std::string_view bytes,
                                           const std::string& path) {
  const std::string operation = operation_on("write", path);
  auto written = write_all(fd.get(), bytes, operation);
  auto closed = close_file(std::move(fd), path, operation);
  if (!closed && written) return std::unexpected(std::move(closed.error()));
  return written;
}

// Opens what the path names for writing without blocking: a FIFO that nobody reads fails at once
// (ENXIO) instead of waiting for a reader that may never come. The writes that follow block as
// usual, so that a slow reader gets the whole of them. O_NOCTTY: a terminal must not become the
// controlling one.
std::expected<FileDescriptor, Error> open_for_writing(const std::string& path, int flags) {
  const std::string operation = operation_on("open", path) + " for writing";
  FileDescriptor fd =
      open_retrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  if (!fd) {
    const int error = errno;
    struct stat status{};
    if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
      return std::unexpected(Error{operation, "nobody reads the FIFO", error});
    }
    return failure(operation, error);
  }
  const int status_flags = ::fcntl(fd.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return failure(operation, errno);
  }
  return fd;
}

// Opens what the path names as it stands and writes to it, as `>` does to an existing file:
// devices and FIFOs as they are (Linux ignores O_TRUNC for anything but a regular file), a
// regular file emptied first.
std::expected<void, Error> write_directly(const std::string& path, std::string_view bytes) {
  auto fd = open_for_writing(path, O_TRUNC);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return write_and_close(std::move(*fd), bytes, path);
}

// The standard descriptor, output or error, that writes to the file, as with
// `--junit /dev/stdout >report.txt`. A new file renamed over it would leave the console writing
// to a file that no name reaches, emptying it would lose what the console wrote, and a descriptor
// of its own would write where the console goes on writing; so the report goes through the
// console's own descriptor, after what it wrote.
std::optional<int> standard_descriptor_of(const struct stat& file) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat standard{};
    if (::fstat(fd, &standard) == 0 && standard.st_dev == file.st_dev &&
        standard.st_ino == file.st_ino) {
      return fd;
    }
  }
  return std::nullopt;
}

struct SplitPath {
  std::string directory;
  std::string name;
};

// The directory that the final name is looked up in, as the system does it: "a/b" is "a" and
// "b", "b" is "." and "b", "/b" is "/" and "b"; "a/" is "a" and "".
SplitPath split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string join(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

std::expected<std::string, Error> read_link(const std::string& path) {
  std::vector<char> buffer(256);
  while (true) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return failure(operation_on("read the link", path), errno);
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Follows symbolic links at the final name until it names something else or nothing: the path
// that a rename must replace so that the links stay. A relative link is read from the link's own
// directory.
std::expected<std::string, Error> resolve_final_link(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= max_link_hops; ++hop) {
    struct stat status{};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return current;
      return failure(operation_on("look up", current), errno);
    }
    if (!S_ISLNK(status.st_mode)) return current;
    auto target = read_link(current);
    if (!target) return std::unexpected(std::move(target.error()));
    current = target->starts_with('/') ? *target : join(split_path(current).directory, *target);
  }
  return failure(operation_on("resolve the link", path), ELOOP);
}

bool may_write_in_place(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY;
}

// Writes the bytes to a new file beside the target and renames it over the target. `replaced`
// is the status of the regular file there, if there is one.
std::expected<void, Error> write_beside(const std::string& target, std::string_view bytes,
                                        const std::optional<struct stat>& replaced,
                                        const TemporaryNames& names) {
  const SplitPath split = split_path(target);
  if (split.name.empty() || split.name == "." || split.name == "..") {
    return failure(operation_on("write", target), EISDIR);
  }
  std::string temporary;
  FileDescriptor fd;
  int create_error = EEXIST;
  for (int attempt = 0; attempt < temporary_name_attempts && create_error == EEXIST; ++attempt) {
    auto name = names();
    if (!name) return std::unexpected(std::move(name.error()));
    temporary = join(split.directory, *name);
    // O_EXCL fails on any name that exists, a symbolic link included, so that nothing planted
    // there is written through; O_NOFOLLOW says so again. A replaced file's mode is set below,
    // before any byte is written; until then the file is the owner's alone.
    fd = open_retrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       replaced ? 0600 : 0666);
    create_error = fd ? 0 : errno;
  }
  if (!fd) {
    if (replaced && may_write_in_place(create_error)) return write_directly(target, bytes);
    return failure(operation_on("create", temporary), create_error);
  }

  std::expected<void, Error> written;
  // The owner and group, where this user may give them (root; a group of its own); a file that
  // stays this user's still gets the old permission bits. Set before the mode, which a change of
  // owner may clear.
  if (replaced && ::fchown(fd.get(), replaced->st_uid, replaced->st_gid) != 0) {
    static_cast<void>(::fchown(fd.get(), static_cast<uid_t>(-1), replaced->st_gid));
  }
  // Only the permission bits: a set-user-ID bit copied onto a file of ours would give a program
  // of someone else's our rights, and a write by anyone else clears those bits anyway.
  if (replaced && ::fchmod(fd.get(), replaced->st_mode & 0777) != 0) {
    written = failure(operation_on("set the mode of", temporary), errno);
  } else {
    written = write_and_close(std::move(fd), bytes, temporary);
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    // A sticky directory refuses to replace another user's file, a mount point cannot be
    // renamed over; the file itself may still take the bytes.
    if (replaced && may_write_in_place(error)) return write_directly(target, bytes);
    return failure(operation_on("rename", temporary) + " to " + quote_text(target, '\''), error);
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

using Refused = OutputPlaceError::Refused;

std::unexpected<OutputPlaceError> refusal(Refused refused, const std::string& path,
                                          std::string operation, int error) {
  return std::unexpected(
      OutputPlaceError{refused, path, system_error(std::move(operation), error)});
}

// Permission as the system will judge the write: by the effective user, read-only mounts
// included.
int access_error(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// Whether the directory takes a new file, asked of the directory itself: a file of a name of our
// own is made exclusively and removed at once. Permission bits cannot say it: root passes every
// access(2) check, yet /sys, an immutable directory or a file system that refuses new files takes
// nothing. The error says what was being done ("create a file in 'dir'").
std::expected<void, Error> probe_new_file(const std::string& directory,
                                          const TemporaryNames& names) {
  const std::string operation = operation_on("create a file in", directory);
  int error = EEXIST;
  for (int attempt = 0; attempt < temporary_name_attempts && error == EEXIST; ++attempt) {
    auto name = names();
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string probe = join(directory, *name);
    FileDescriptor fd = open_retrying(
        probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd) {
      fd.reset();
      ::unlink(probe.c_str());
      return {};
    }
    error = errno;
  }
  return failure(operation, error);
}

// An existing regular file opened for writing as the writer would open it in place, without
// emptying it, and closed again: that changes nothing, and only the attempt says it for root (an
// immutable file) as for anyone else.
int open_error(const std::string& path) {
  FileDescriptor fd = open_retrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd ? 0 : errno;
}

// Judges what make_directories would do, changing nothing: the deepest directory on the way
// that exists must be a directory that takes new ones, and the names below it short enough.
std::expected<void, OutputPlaceError> check_directories(const std::string& directory,
                                                        const TemporaryNames& names) {
  std::vector<std::string> missing;  // deepest first
  std::string current = directory;
  struct stat status{};
  while (::stat(current.c_str(), &status) != 0) {
    const int error = errno;
    const std::string parent = split_path(current).directory;
    if ((error != ENOENT && error != ENOTDIR) || parent == current) {
      return refusal(Refused::directory_not_made, current,
                     operation_on("create the directory", current), error);
    }
    missing.push_back(current);
    current = parent;
  }
  if (!S_ISDIR(status.st_mode)) {
    return refusal(Refused::directory_not_made, current,
                   operation_on("create the directory", current), ENOTDIR);
  }
  if (missing.empty()) return {};
  if (auto probed = probe_new_file(current, names); !probed) {
    return refusal(Refused::directory_not_made, missing.back(),
                   operation_on("create the directory", missing.back()),
                   static_cast<int>(probed.error().code));
  }
  const long longest = ::pathconf(current.c_str(), _PC_NAME_MAX);
  for (const std::string& name : missing) {
    if (longest > 0 && split_path(name).name.size() > static_cast<std::size_t>(longest)) {
      return refusal(Refused::directory_not_made, name, operation_on("create the directory", name),
                     ENAMETOOLONG);
    }
  }
  return {};
}

// `mkdir -p`: a directory that exists, or that someone else makes meanwhile, counts as made; a
// link to a directory counts too, as the writer goes through it. The directories that this call
// made are added to `made`, deepest last.
std::expected<void, OutputPlaceError> make_directories(const std::string& directory,
                                                       std::vector<std::string>& made) {
  const std::string operation = operation_on("create the directory", directory);
  struct stat status{};
  if (::stat(directory.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return {};
    return refusal(Refused::directory_not_made, directory, operation, ENOTDIR);
  }
  if (errno != ENOENT && errno != ENOTDIR) {
    return refusal(Refused::directory_not_made, directory, operation, errno);
  }
  const std::string parent = split_path(directory).directory;
  if (parent != directory) {
    if (auto parent_made = make_directories(parent, made); !parent_made) return parent_made;
  }
  if (::mkdir(directory.c_str(), 0777) == 0) {
    made.push_back(directory);
  } else if (errno != EEXIST) {
    return refusal(Refused::directory_not_made, directory, operation, errno);
  }
  // EEXIST from a name that is no directory, such as a dangling link, leaves it missing.
  if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return refusal(Refused::directory_not_made, directory, operation, EEXIST);
  }
  return {};
}

// Whether a new file in the directory may be renamed over `file`, as write_beside does: the
// directory takes new files, and unless this user owns one of the two, is not sticky.
bool may_replace_in(const std::string& directory, const struct stat& file,
                    const TemporaryNames& names) {
  if (!probe_new_file(directory, names)) return false;
  struct stat status{};
  if (::stat(directory.c_str(), &status) != 0) return false;
  const uid_t user = ::geteuid();
  return (status.st_mode & S_ISVTX) == 0 || user == 0 || file.st_uid == user ||
         status.st_uid == user;
}

// The place of something that exists, by the rules of write_output_file below.
std::expected<void, OutputPlaceError> check_existing(const std::string& path,
                                                     const struct stat& found,
                                                     const TemporaryNames& names) {
  const std::string open_operation = operation_on("open", path) + " for writing";
  if (S_ISDIR(found.st_mode)) {
    return refusal(Refused::file, path, operation_on("write", path), EISDIR);
  }
  if (S_ISSOCK(found.st_mode)) return refusal(Refused::file, path, open_operation, ENXIO);
  if (!S_ISREG(found.st_mode)) {
    // Opened only when the report is written: a FIFO would block until a reader came, and a
    // reader would see end of file when this writer left.
    if (const int error = access_error(path, W_OK); error != 0) {
      return refusal(Refused::file, path, open_operation, error);
    }
    return {};
  }
  // The console's own descriptor is open for writing already.
  if (standard_descriptor_of(found)) return {};
  // A file with other hard links is written in place, through the path.
  if (found.st_nlink > 1) {
    if (const int error = open_error(path); error != 0) {
      return refusal(Refused::file, path, open_operation, error);
    }
    return {};
  }
  auto target = resolve_final_link(path);
  if (!target) return std::unexpected(OutputPlaceError{Refused::file, path, target.error()});
  struct stat resolved{};
  const bool reached = ::lstat(target->c_str(), &resolved) == 0 &&
                       resolved.st_dev == found.st_dev && resolved.st_ino == found.st_ino;
  if (reached && may_replace_in(split_path(*target).directory, resolved, names)) return {};
  // Written in place: through the path when no other name reaches the file, else through the
  // file that the links end at.
  const std::string& written = reached ? *target : path;
  if (const int error = open_error(written); error != 0) {
    return refusal(Refused::file, written, operation_on("open", written) + " for writing", error);
  }
  return {};
}

// Where a missing path would be made: the identity of the deepest directory on its way that
// exists, and the names below it. An existing path has no names.
struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> names;
  bool operator==(const Place&) const = default;
};

std::expected<Place, Error> place_of(const std::string& path, int depth) {
  if (path.empty()) return failure("look up ''", ENOENT);
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0) return Place{status.st_dev, status.st_ino, {}};
  if (errno != ENOENT) return failure(operation_on("look up", path), errno);
  auto target = resolve_final_link(path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (depth == max_link_hops) return failure(operation_on("look up", path), ELOOP);
  const SplitPath split = split_path(*target);
  auto place = place_of(split.directory, depth + 1);
  if (!place) return place;
  // "missing/" and "missing/." are "missing". "missing/.." is the directory that "missing" is
  // made in, once the writer has made it as `mkdir -p` does: a real directory, whose ".." is
  // its parent.
  if (split.name == ".." && !place->names.empty()) {
    place->names.pop_back();
  } else if (!split.name.empty() && split.name != ".") {
    place->names.push_back(split.name);
  }
  return place;
}

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes,
                                             const TemporaryNames& names) {
  // Decided by the object that the path reaches, links followed: a Linux magic link such as
  // /proc/self/fd/1 reaches a pipe or a terminal that its link text ("pipe:[123]") does not name.
  struct stat found{};
  const bool exists = ::stat(path.c_str(), &found) == 0;
  if (exists && !S_ISREG(found.st_mode)) return write_directly(path, bytes);
  if (exists) {
    if (const auto fd = standard_descriptor_of(found)) {
      return write_all(*fd, bytes, operation_on("write", path));
    }
  }

  // Every name of a file with other hard links shows the new bytes only when the file itself is
  // rewritten, as `>` rewrites it; a rename would leave the other names on the old report.
  if (exists && found.st_nlink > 1) return write_directly(path, bytes);
  auto target = resolve_final_link(path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!exists) return write_beside(*target, bytes, std::nullopt, names);
  struct stat resolved{};
  if (::lstat(target->c_str(), &resolved) != 0 || resolved.st_dev != found.st_dev ||
      resolved.st_ino != found.st_ino) {
    // The links lead to a file that no path names (a magic link to a deleted file) or the file
    // moved meanwhile: the only way to it is through the path.
    return write_directly(path, bytes);
  }
  return write_beside(*target, bytes, resolved, names);
}

std::string_view link_refusal() { return "it exists as a symbolic link, which is not followed"; }

namespace internal {

// Judges the place of write_output_file, changing nothing; gives the directory that the new file
// would be made in when the path names nothing yet.
std::expected<std::optional<std::string>, OutputPlaceError> judge_place(
    const std::string& path, const TemporaryNames& names) {
  struct stat found{};
  if (::stat(path.c_str(), &found) == 0) {
    if (auto checked = check_existing(path, found, names); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    return std::nullopt;
  }
  const int error = errno;
  if (error != ENOENT && error != ENOTDIR) {
    return refusal(Refused::file, path, operation_on("look up", path), error);
  }
  // A dangling link's target is what the writer makes. A path below something that is no
  // directory has no link at its final name; the directories say what stands in the way.
  std::string target = path;
  if (error == ENOENT) {
    auto resolved = resolve_final_link(path);
    if (!resolved) return std::unexpected(OutputPlaceError{Refused::file, path, resolved.error()});
    target = std::move(*resolved);
  }
  const SplitPath split = split_path(target);
  if (split.name.empty() || split.name == "." || split.name == "..") {
    return refusal(Refused::file, target, operation_on("write", target), EISDIR);
  }
  if (auto checked = check_directories(split.directory, names); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  // The directory exists, or its deepest existing one takes the rest: that one's file system
  // judges the final name's length.
  std::string existing = split.directory;
  struct stat status{};
  while (::stat(existing.c_str(), &status) != 0) existing = split_path(existing).directory;
  const long longest = ::pathconf(existing.c_str(), _PC_NAME_MAX);
  if (longest > 0 && split.name.size() > static_cast<std::size_t>(longest)) {
    return refusal(Refused::file, path, operation_on("look up", path), ENAMETOOLONG);
  }
  if (existing == split.directory) {
    if (auto probed = probe_new_file(split.directory, names); !probed) {
      return std::unexpected(
          OutputPlaceError{Refused::directory_closed, split.directory, probed.error()});
    }
  }
  return split.directory;
}

// write_file's in-place writes, by the policy's rules for links and for what exists. Gives the
// identity of the file written, read from its descriptor before the close.
std::expected<FileIdentity, Error> write_in_place(const std::string& path, std::string_view bytes,
                                                  const WritePolicy& policy) {
  using Existing = WritePolicy::Existing;
  const bool only_made = policy.existing != Existing::replaced;
  const std::string open_operation =
      only_made ? operation_on("create", path) : operation_on("open", path);
  int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC;
  if (policy.existing == Existing::replaced) flags |= O_TRUNC;
  // O_EXCL fails on any name that exists, a link included.
  if (policy.existing == Existing::refused) flags |= O_EXCL;
  if (policy.links == WritePolicy::Links::refused) flags |= O_NOFOLLOW;
  // A file that is only made may meet a FIFO that appeared meanwhile: the open must not block.
  if (only_made) flags |= O_NONBLOCK;
  FileDescriptor fd = open_retrying(path, flags, 0666);
  if (!fd) {
    const int error = errno;
    struct stat status{};
    if (error == ELOOP && policy.links == WritePolicy::Links::refused &&
        ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      return std::unexpected(Error{open_operation, std::string(link_refusal()), error});
    }
    return failure(open_operation, error);
  }
  const std::string operation = only_made ? open_operation : operation_on("write", path);
  struct stat status{};
  std::expected<void, Error> written;
  if (::fstat(fd.get(), &status) != 0) {
    written = failure(operation, errno);
  } else {
    written = write_all(fd.get(), bytes, operation);
  }
  auto closed = close_file(std::move(fd), path, operation);
  if (written && !closed) written = std::unexpected(std::move(closed.error()));
  if (!written) {
    // Made exclusively a moment ago, so this run's own.
    if (policy.existing == Existing::refused) ::unlink(path.c_str());
    return std::unexpected(std::move(written.error()));
  }
  return identity_of(status);
}

}  // namespace internal

namespace internal {

std::expected<void, OutputPlaceError> make_place(const std::string& directory,
                                                 std::vector<std::string>& made,
                                                 const TemporaryNames& names) {
  if (auto made_all = make_directories(directory, made); !made_all) return made_all;
  if (auto probed = probe_new_file(directory, names); !probed) {
    return std::unexpected(OutputPlaceError{Refused::directory_closed, directory, probed.error()});
  }
  return {};
}

std::expected<std::shared_ptr<HeldOutput>, OutputPlaceError> hold_output(const std::string& path) {
  struct stat found{};
  if (::stat(path.c_str(), &found) != 0 || !S_ISFIFO(found.st_mode)) return nullptr;
  auto fd = open_for_writing(path, 0);
  if (!fd) return std::unexpected(OutputPlaceError{Refused::file, path, std::move(fd.error())});
  return std::make_shared<HeldOutput>(std::move(*fd));
}

std::expected<void, Error> write_held(HeldOutput& held, const std::string& path,
                                      std::string_view bytes) {
  return write_and_close(std::move(held.fd), bytes, path);
}

}  // namespace internal

void remove_made_directories(const PreparedPlace& place) {
  for (auto it = place.made_directories.rbegin(); it != place.made_directories.rend(); ++it) {
    ::rmdir(it->c_str());
  }
}

std::optional<StandardStream> standard_stream_named(const std::string& path) {
  struct stat file{};
  if (::stat(path.c_str(), &file) != 0) return std::nullopt;
  // Whatever goes to the null device mixes with nothing.
  struct stat null_device{};
  if (S_ISCHR(file.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
      file.st_rdev == null_device.st_rdev) {
    return std::nullopt;
  }
  for (const auto& [fd, stream] : {std::pair{STDOUT_FILENO, StandardStream::output},
                                   std::pair{STDERR_FILENO, StandardStream::error}}) {
    struct stat standard{};
    if (::fstat(fd, &standard) == 0 && file.st_dev == standard.st_dev &&
        file.st_ino == standard.st_ino) {
      return stream;
    }
  }
  return std::nullopt;
}

std::expected<void, Error> random_bytes(std::span<unsigned char> bytes) {
  // getentropy gives at most 256 bytes a call; the names need far fewer.
  if (::getentropy(bytes.data(), bytes.size()) != 0) {
    return failure("get random bits for a temporary file name", errno);
  }
  return {};
}

std::expected<bool, Error> same_file(const std::string& a, const std::string& b) {
  auto first = place_of(a, 0);
  if (!first) return std::unexpected(std::move(first.error()));
  auto second = place_of(b, 0);
  if (!second) return std::unexpected(std::move(second.error()));
  return *first == *second;
}

namespace {

// Whether a new file may be made at the path: its directory takes one, and the name is not too
// long. `operation` is what the error says was being done.
std::expected<void, Error> check_new_file(const std::string& path, const std::string& operation) {
  const SplitPath split = split_path(path);
  if (auto probed = probe_new_file(split.directory, temporary_file_name); !probed) {
    return failure(operation, probed.error().code);
  }
  const long longest = ::pathconf(split.directory.c_str(), _PC_NAME_MAX);
  if (longest > 0 && split.name.size() > static_cast<std::size_t>(longest)) {
    return failure(operation, ENAMETOOLONG);
  }
  return {};
}

// What stands at a path, in the words of a refusal.
std::string_view kind_of(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "a symbolic link";
  if (S_ISDIR(status.st_mode)) return "a directory";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (status.st_size != 0) return "a file that is not empty";
  return "a file";
}

// Why an existing marker may not be taken over, or nothing when it may: only an empty regular
// file of this user holds nothing to lose.
std::optional<std::string> marker_refusal(const struct stat& status) {
  if (!S_ISREG(status.st_mode) || status.st_size != 0) {
    return "it is " + std::string(kind_of(status));
  }
  if (status.st_uid != ::geteuid()) return std::string("it is a file of another user");
  return std::nullopt;
}

// The times of an existing file set to now, as `touch` sets them: the owner, root, or anyone
// who may write to it. Judged as the system will judge it.
bool may_touch(const std::string& path, const struct stat& status) {
  const uid_t user = ::geteuid();
  return user == 0 || status.st_uid == user || access_error(path, W_OK) == 0;
}

}  // namespace

std::expected<void, Error> check_touch_place(const std::string& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0) {
    if (!may_touch(path, status)) return failure(operation_on("update the times of", path), EACCES);
    return {};
  }
  if (errno != ENOENT) return failure(operation_on("create", path), errno);
  auto target = resolve_final_link(path);
  if (!target) return std::unexpected(std::move(target.error()));
  return check_new_file(*target, operation_on("create", path));
}

std::expected<void, Error> touch_file(const std::string& path) {
  struct stat status{};
  // Links followed, as `touch` follows them; nothing is opened.
  if (::stat(path.c_str(), &status) == 0) {
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) {
      return failure(operation_on("update the times of", path), errno);
    }
    return {};
  }
  if (errno != ENOENT) return failure(operation_on("create", path), errno);
  return write_file(path, "", touched_file);
}

namespace {

// Opens the marker at the path without following a link or blocking and locks it without
// waiting; `expected`, when given, is the identity that it must have. A run that removes its
// marker unlinks it while it holds the lock, so a file locked here that the path no longer names
// was removed meanwhile, and is refused as gone (ENOENT), for the caller to try the path again.
std::expected<std::shared_ptr<MarkerLock>, Error> lock_marker(
    const std::string& path, const std::string& operation,
    const std::optional<FileIdentity>& expected) {
  FileDescriptor fd = open_retrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!fd) return failure(operation, errno);
  struct stat opened{};
  if (::fstat(fd.get(), &opened) != 0) return failure(operation, errno);
  if (!S_ISREG(opened.st_mode)) {
    return std::unexpected(Error{operation, "it is " + std::string(kind_of(opened)), 0});
  }
  if (expected && identity_of(opened) != *expected) {
    return std::unexpected(
        Error{operation, "it was replaced while it was being made; it is left as it is", 0});
  }
  if (retry_on_eintr([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
    if (errno == EWOULDBLOCK) return std::unexpected(Error{operation, "another run holds it", 0});
    return failure(operation, errno);
  }
  struct stat named{};
  if (::lstat(path.c_str(), &named) != 0 || identity_of(named) != identity_of(opened)) {
    return failure(operation, ENOENT);
  }
  return std::make_shared<MarkerLock>(std::move(fd));
}

// How many times a marker that vanishes while it is being taken over is tried again: each time
// another run removed it at that moment.
constexpr int marker_attempts = 8;

// Why remove_marker_file would leave what is at the path, or nothing when it would remove it;
// `status` is what lstat found there.
std::optional<std::string> removal_refusal(const struct stat& status, const FileIdentity& created) {
  if (!S_ISREG(status.st_mode) || identity_of(status) != created) {
    const std::string kind =
        S_ISREG(status.st_mode) ? "another file" : std::string(kind_of(status));
    return "it is now " + kind + ", not the file that this run created; it is left as it is";
  }
  if (status.st_size != 0) {
    return std::string("the file that this run created holds data now; it is left as it is");
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, Error> check_marker_place(const std::string& path) {
  const std::string operation = operation_on("create", path);
  struct stat status{};
  if (::lstat(path.c_str(), &status) == 0) {
    if (auto refused = marker_refusal(status)) {
      return std::unexpected(Error{operation, std::move(*refused), 0});
    }
    // Locked and let go at once: a marker that another run holds is refused.
    auto locked = lock_marker(path, operation, std::nullopt);
    if (!locked && locked.error().code != ENOENT) return std::unexpected(std::move(locked.error()));
    return {};
  }
  if (errno != ENOENT) return failure(operation, errno);
  return check_new_file(path, operation);
}

std::expected<MarkerFile, Error> create_marker_file(const std::string& path) {
  const std::string operation = operation_on("create", path);
  for (int attempt = 0;; ++attempt) {
    std::optional<FileIdentity> made;
    if (auto created = internal::write_in_place(path, "", new_file_only); created) {
      made = *created;
    } else if (created.error().code != EEXIST) {
      return std::unexpected(std::move(created.error()));
    } else {
      struct stat status{};
      if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT && attempt + 1 < marker_attempts) continue;
        return failure(operation, errno);
      }
      if (auto refused = marker_refusal(status)) {
        return std::unexpected(Error{operation, std::move(*refused), 0});
      }
    }
    auto locked = lock_marker(path, operation, made);
    if (locked) {
      struct stat status{};
      if (::fstat((*locked)->fd.get(), &status) != 0) return failure(operation, errno);
      return MarkerFile(identity_of(status), std::move(*locked));
    }
    if (locked.error().code != ENOENT || attempt + 1 >= marker_attempts) {
      return std::unexpected(std::move(locked.error()));
    }
  }
}

std::expected<void, Error> check_marker_removal(const std::string& path,
                                                const MarkerFile& marker) {
  const std::string operation = operation_on("remove", path);
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return failure(operation, errno);
  }
  if (auto refused = removal_refusal(status, marker.identity())) {
    return std::unexpected(Error{operation, std::move(*refused), 0});
  }
  return {};
}

std::expected<void, Error> remove_marker_file(const std::string& path, MarkerFile& marker) {
  const std::string operation = operation_on("remove", path);
  if (auto checked = check_marker_removal(path, marker); !checked) return checked;
  // Unlinked while the lock is held, so that a run that opened the file meanwhile finds, once it
  // has the lock, that the path no longer names it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure(operation, errno);
  marker.release();
  return {};
}

}  // namespace base
