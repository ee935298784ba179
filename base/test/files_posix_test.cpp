// The report writer and same_file on POSIX: FIFOs, devices and Linux's magic links written as they
// are, symbolic links followed and kept, links planted at temporary names, the modes of new and
// replaced files, directories that take no new file, and the check of a place under the same
// rules.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/files.hpp"
#include "files_test_support.hpp"
#include "scratch_directory.hpp"

namespace {

using namespace std::chrono_literals;
using base::Error;
using base::same_file;
using base::temporary_file_name;
using base::TemporaryNames;
using base::write_output_file;
using testkit::read_file;
using base::test::described;
using base::test::expect_same_file_both_ways;
using base::test::SameFileCase;
using testkit::ScratchDirectory;
using testkit::write_file;

struct stat lstat_of(const std::filesystem::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
  return status;
}

std::string link_text(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return error ? "not a link: " + error.message() : target.string();
}

std::string system_text(int error) { return std::system_category().message(error); }

TEST(WriteOutputFilePosix, AFifoIsWrittenToAndStaysAFifo) {
  const ScratchDirectory dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // A reader that is there before the writer, without blocking this thread in open(2).
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  std::string bytes;
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i) + "\n";

  std::expected<void, Error> written;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    written = write_output_file(fifo, bytes);
    done = true;
  });
  std::string got;
  std::array<char, 65536> buffer{};
  while (true) {
    pollfd ready{reader, POLLIN, 0};
    const bool was_done = done;
    const int polled = ::poll(&ready, 1, 100);
    if (polled < 0 && errno == EINTR) continue;
    // A writer that has finished and left nothing to read never wrote to this FIFO.
    if (polled == 0 && was_done) break;
    if (polled <= 0) continue;
    const ssize_t count = ::read(reader, buffer.data(), buffer.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) break;
    got.append(buffer.data(), static_cast<std::size_t>(count));
  }
  writer.join();
  ::close(reader);
  EXPECT_EQ(described(written), "written");
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
  EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"fifo"});
}

TEST(WriteOutputFilePosix, ACharacterDeviceIsWrittenToAndStaysADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const ScratchDirectory dir;
  const dev_t null_device = makedev(1, 3);
  const dev_t full_device = makedev(1, 7);
  ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, null_device), 0) << std::strerror(errno);
  ASSERT_EQ(::mknod(dir.file("full").c_str(), S_IFCHR | 0666, full_device), 0) << std::strerror(errno);
  std::filesystem::create_symlink("null", dir.path() / "link-to-null");

  EXPECT_EQ(described(write_output_file(dir.file("null"), "to nowhere")), "written");
  EXPECT_EQ(described(write_output_file(dir.file("link-to-null"), "to nowhere")), "written");
  // The full device takes no byte: the error is the write's, and the device stays.
  EXPECT_EQ(described(write_output_file(dir.file("full"), "to a full disk")),
            "write '" + dir.file("full") + "': " + system_text(ENOSPC));

  for (const auto& [name, device] : {std::pair{"null", null_device}, std::pair{"full", full_device}}) {
    const struct stat status = lstat_of(dir.path() / name);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << name;
    EXPECT_EQ(status.st_rdev, device) << name;
  }
  EXPECT_EQ(link_text(dir.path() / "link-to-null"), "null");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"full", "link-to-null", "null"}));
}

// /proc/self/fd/N is a link whose text ("pipe:[123]") names no file; the pipe is written as it is.
TEST(WriteOutputFilePosix, AMagicLinkToAPipeWritesThePipe) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd here";
  const ScratchDirectory dir;
  std::array<int, 2> pipe_fds{};
  ASSERT_EQ(::pipe2(pipe_fds.data(), O_CLOEXEC), 0);
  const std::string magic = "/proc/self/fd/" + std::to_string(pipe_fds[1]);
  std::filesystem::create_symlink(magic, dir.path() / "stdout-like");
  EXPECT_EQ(described(write_output_file(magic, "first ")), "written");
  EXPECT_EQ(described(write_output_file(dir.file("stdout-like"), "second")), "written");
  ::close(pipe_fds[1]);
  std::string got;
  std::array<char, 256> buffer{};
  ssize_t count = 0;
  while ((count = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0) {
    got.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(pipe_fds[0]);
  EXPECT_EQ(got, "first second");
  EXPECT_EQ(link_text(dir.path() / "stdout-like"), magic);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"stdout-like"});
}

// A magic link to a file that has been removed reads "/path (deleted)": no such file may be made.
TEST(WriteOutputFilePosix, AMagicLinkToARemovedFileWritesThatFile) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd here";
  const ScratchDirectory dir;
  const int fd = ::open(dir.file("gone.xml").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "an old and longer report", 24), 24);
  ASSERT_EQ(::unlink(dir.file("gone.xml").c_str()), 0);
  EXPECT_EQ(described(write_output_file("/proc/self/fd/" + std::to_string(fd), "new")), "written");
  std::array<char, 64> buffer{};
  const ssize_t count = ::pread(fd, buffer.data(), buffer.size(), 0);
  ::close(fd);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))), "new");
  EXPECT_TRUE(dir.names().empty()) << dir.names().front();
}

// `--junit /dev/stdout >file`: the report follows what the console wrote, in the same file.
TEST(WriteOutputFilePosix, TheFileOfStandardOutputIsAddedToNotReplaced) {
  if (!std::filesystem::exists("/dev/stdout")) GTEST_SKIP() << "no /dev/stdout here";
  const ScratchDirectory dir;
  const std::string console = dir.file("console.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(2);
    if (::write(STDOUT_FILENO, "console line\n", 13) != 13) ::_exit(3);
    if (!write_output_file("/dev/stdout", "<report/>\n")) ::_exit(1);
    // The console goes on where it was, after the report, not over it.
    ::_exit(::write(STDOUT_FILENO, "closing line\n", 13) == 13 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(console), "console line\n<report/>\nclosing line\n");
  struct stat after{};
  ASSERT_EQ(::stat(console.c_str(), &after), 0);
  EXPECT_EQ(after.st_nlink, 1U);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"console.txt"}) << "nothing renamed over it";
}

TEST(WriteOutputFilePosix, ALinkToAFileReplacesTheFileAndStaysALink) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "sub");
  write_file(dir.path() / "real.xml", "old report");
  ASSERT_EQ(::chmod(dir.file("real.xml").c_str(), 0640), 0);
  const std::string absolute = dir.file("real.xml");
  // Each link and its text: the second is read from its own directory, the third leads through
  // it, the fourth is absolute.
  const std::pair<std::string, std::string> links[] = {
      {"link.xml", "real.xml"},
      {"sub/up.xml", "../real.xml"},
      {"chain.xml", "sub/up.xml"},
      {"absolute.xml", absolute},
  };
  for (const auto& [link, text] : links) std::filesystem::create_symlink(text, dir.path() / link);
  for (const auto& [link, text] : links) {
    const std::string report = "written through " + link;
    EXPECT_EQ(described(write_output_file(dir.file(link), report)), "written") << link;
    EXPECT_EQ(read_file(dir.path() / "real.xml"), report) << link;
    EXPECT_EQ(lstat_of(dir.path() / "real.xml").st_mode & 07777, 0640U) << link;
    for (const auto& [other, other_text] : links) {
      EXPECT_EQ(link_text(dir.path() / other), other_text) << "after " << link;
    }
  }
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"absolute.xml", "chain.xml", "link.xml", "real.xml", "sub"}));
}

TEST(WriteOutputFilePosix, ADanglingLinkMakesItsTargetAndStaysALink) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "sub");
  const std::string absolute = dir.file("made-absolute.xml");
  // Each link, its text and the file that writing through it makes.
  struct Case {
    std::string link;
    std::string text;
    std::string made;
  };
  const Case cases[] = {
      {"dangling.xml", "made.xml", "made.xml"},
      {"sub/dangling.xml", "../made-up.xml", "made-up.xml"},
      {"into-sub.xml", "sub/made-below.xml", "sub/made-below.xml"},
      {"chain.xml", "sub/chained.xml", "sub/made-by-chain.xml"},
      {"absolute.xml", absolute, "made-absolute.xml"},
  };
  std::filesystem::create_symlink("made-by-chain.xml", dir.path() / "sub" / "chained.xml");
  for (const Case& c : cases) std::filesystem::create_symlink(c.text, dir.path() / c.link);
  for (const Case& c : cases) {
    EXPECT_EQ(described(write_output_file(dir.file(c.link), "through " + c.link)), "written");
    EXPECT_EQ(link_text(dir.path() / c.link), c.text);
    EXPECT_EQ(read_file(dir.path() / c.made), "through " + c.link);
    EXPECT_TRUE(S_ISREG(lstat_of(dir.path() / c.made).st_mode)) << c.made;
  }
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"absolute.xml", "chain.xml", "dangling.xml", "into-sub.xml",
                                      "made-absolute.xml", "made-up.xml", "made.xml", "sub"}));
}

TEST(WriteOutputFilePosix, ALoopOfLinksIsAnErrorAndMakesNothing) {
  const ScratchDirectory dir;
  std::filesystem::create_symlink("loop-b", dir.path() / "loop-a");
  std::filesystem::create_symlink("loop-a", dir.path() / "loop-b");
  std::filesystem::create_symlink("self", dir.path() / "self");
  for (const char* name : {"loop-a", "self"}) {
    EXPECT_EQ(described(write_output_file(dir.file(name), "bytes")),
              "resolve the link '" + dir.file(name) + "': " + system_text(ELOOP));
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"loop-a", "loop-b", "self"}));
  EXPECT_EQ(link_text(dir.path() / "loop-a"), "loop-b");
}

TEST(WriteOutputFilePosix, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
  const ScratchDirectory dir;
  write_file(dir.path() / "victim.txt", "precious");
  std::filesystem::create_symlink("victim.txt", dir.path() / ".planted.tmp");
  std::filesystem::create_symlink("would-be-made.txt", dir.path() / ".planted-dangling.tmp");
  int calls = 0;
  const TemporaryNames names = [&calls]() -> std::expected<std::string, Error> {
    ++calls;
    if (calls == 1) return ".planted.tmp";
    if (calls == 2) return ".planted-dangling.tmp";
    return temporary_file_name();
  };
  EXPECT_EQ(described(write_output_file(dir.file("report.xml"), "the report", names)), "written");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(read_file(dir.path() / "report.xml"), "the report");
  EXPECT_EQ(read_file(dir.path() / "victim.txt"), "precious");
  EXPECT_EQ(link_text(dir.path() / ".planted.tmp"), "victim.txt");
  EXPECT_EQ(link_text(dir.path() / ".planted-dangling.tmp"), "would-be-made.txt");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".planted-dangling.tmp", ".planted.tmp",
                                                   "report.xml", "victim.txt"}));
}

// The name that the writer once derived from the report's name and its process ID.
TEST(WriteOutputFilePosix, ALinkAtANameDerivedFromTheReportsNameChangesNothing) {
  const ScratchDirectory dir;
  write_file(dir.path() / "victim.txt", "precious");
  const std::string derived = "report.xml.partial-" + std::to_string(::getpid());
  std::filesystem::create_symlink("victim.txt", dir.path() / derived);
  EXPECT_EQ(described(write_output_file(dir.file("report.xml"), "the report")), "written");
  EXPECT_EQ(read_file(dir.path() / "victim.txt"), "precious");
  EXPECT_TRUE(S_ISREG(lstat_of(dir.path() / "report.xml").st_mode));
  EXPECT_EQ(read_file(dir.path() / "report.xml"), "the report");
  EXPECT_EQ(link_text(dir.path() / derived), "victim.txt");
}

TEST(WriteOutputFilePosix, AReplacedFileKeepsItsPermissionBits) {
  const ScratchDirectory dir;
  // The old mode and the new file's: set-user-ID, set-group-ID and sticky bits are not carried
  // over to a file of a new owner.
  const std::pair<mode_t, mode_t> cases[] = {
      {0640, 0640}, {0600, 0600}, {0644, 0644}, {0755, 0755}, {0604, 0604},
      {0666, 0666}, {04755, 0755}, {02750, 0750}, {01644, 0644},
  };
  for (const auto& [old_mode, new_mode] : cases) {
    const std::string path = dir.file("report-" + std::to_string(old_mode) + ".xml");
    write_file(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), old_mode), 0);
    EXPECT_EQ(described(write_output_file(path, "new")), "written");
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(lstat_of(path).st_mode & 07777, new_mode) << std::oct << old_mode;
  }
  EXPECT_EQ(dir.names().size(), std::size(cases));
}

TEST(WriteOutputFilePosix, ANewFileGets0666UnderTheUmask) {
  const ScratchDirectory dir;
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  const mode_t saved = ::umask(022);
  for (const auto& [mask, mode] : cases) {
    const std::string path = dir.file("report-" + std::to_string(mask) + ".xml");
    ::umask(mask);
    const std::string written = described(write_output_file(path, "new"));
    ::umask(022);
    EXPECT_EQ(written, "written");
    EXPECT_EQ(lstat_of(path).st_mode & 07777, mode) << std::oct << mask;
  }
  ::umask(saved);
}

// Root makes files in any directory, so a test as root runs the writer in a child process as the
// user "nobody"; any other user runs it here.
constexpr uid_t nobody = 65534;

std::string as_unprivileged_user(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return "pipe: " + system_text(errno);
  const pid_t pid = ::fork();
  if (pid < 0) return "fork: " + system_text(errno);
  if (pid == 0) {
    ::close(fds[0]);
    const std::string text = ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 ||
                                     ::setuid(nobody) != 0
                                 ? "cannot become nobody: " + system_text(errno)
                                 : body();
    std::string_view rest = text;
    while (!rest.empty()) {
      const ssize_t count = ::write(fds[1], rest.data(), rest.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(count));
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t count = ::read(fds[0], buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (the child process failed)";
  return text;
}

// Gives a directory its mode for the test and back a writable one when the test ends, so that
// the scratch directory can be removed.
class DirectoryMode {
 public:
  DirectoryMode(std::filesystem::path path, mode_t mode) : path_(std::move(path)) {
    EXPECT_EQ(::chmod(path_.c_str(), mode), 0) << path_;
  }
  DirectoryMode(const DirectoryMode&) = delete;
  DirectoryMode& operator=(const DirectoryMode&) = delete;
  ~DirectoryMode() { ::chmod(path_.c_str(), 0755); }

 private:
  std::filesystem::path path_;
};

TEST(WriteOutputFilePosix, AWritableFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  const ScratchDirectory dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged user passes through it
  const std::filesystem::path read_only = dir.path() / "read-only";
  std::filesystem::create_directory(read_only);
  write_file(read_only / "writable.xml", "an old report, longer than the new one");
  write_file(read_only / "locked.xml", "kept");
  ASSERT_EQ(::chmod((read_only / "writable.xml").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((read_only / "locked.xml").c_str(), 0444), 0);
  const ino_t inode = lstat_of(read_only / "writable.xml").st_ino;
  const DirectoryMode mode(read_only, 0555);

  EXPECT_EQ(as_unprivileged_user([&] {
              return described(write_output_file((read_only / "writable.xml").string(), "new"));
            }),
            "written");
  EXPECT_EQ(read_file(read_only / "writable.xml"), "new");
  EXPECT_EQ(lstat_of(read_only / "writable.xml").st_ino, inode) << "the same file, rewritten";

  EXPECT_EQ(as_unprivileged_user([&] {
              return described(write_output_file((read_only / "locked.xml").string(), "new"));
            }),
            "open '" + (read_only / "locked.xml").string() +
                "' for writing: " + system_text(EACCES));
  EXPECT_EQ(read_file(read_only / "locked.xml"), "kept");

  const std::string made = as_unprivileged_user(
      [&] { return described(write_output_file((read_only / "new.xml").string(), "new")); });
  EXPECT_TRUE(made.starts_with("create '" + (read_only / ".").string())) << made;
  EXPECT_TRUE(made.ends_with(".tmp': " + system_text(EACCES))) << made;
  EXPECT_EQ(std::vector<std::string>({"locked.xml", "writable.xml"}), [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(read_only)) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }());
}

// In a sticky directory (as /tmp) nobody may rename over another user's file, but a file that
// its owner lets anyone write still takes the report.
TEST(WriteOutputFilePosix, AFileThatCannotBeRenamedOverIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  const ScratchDirectory dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::filesystem::path sticky = dir.path() / "sticky";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  write_file(sticky / "shared.xml", "an old report, longer than the new one");
  ASSERT_EQ(::chmod((sticky / "shared.xml").c_str(), 0666), 0);
  const ino_t inode = lstat_of(sticky / "shared.xml").st_ino;

  EXPECT_EQ(as_unprivileged_user([&] {
              return described(write_output_file((sticky / "shared.xml").string(), "new"));
            }),
            "written");
  EXPECT_EQ(read_file(sticky / "shared.xml"), "new");
  EXPECT_EQ(lstat_of(sticky / "shared.xml").st_ino, inode);
  EXPECT_EQ(lstat_of(sticky / "shared.xml").st_uid, 0U);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sticky)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"shared.xml"}) << "the temporary file is gone";
}

TEST(SameFilePosix, LinksAreFollowedAsTheWriterFollowsThem) {
  const ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "sub" / "deep");
  write_file(dir.path() / "real.xml", "");
  write_file(dir.path() / "other.xml", "");
  write_file(dir.path() / "sub" / "x.xml", "");
  write_file(dir.path() / "x.xml", "");
  const std::pair<const char*, const char*> links[] = {
      {"link.xml", "real.xml"},        {"chain.xml", "link.xml"},
      {"dangling.xml", "made.xml"},    {"sub/up-dangling.xml", "../made.xml"},
      {"linkdir", "sub/deep"},         {"null", "/dev/null"},
      {"loop", "loop"},
  };
  for (const auto& [link, text] : links) std::filesystem::create_symlink(text, dir.path() / link);
  const std::string d = dir.path().string();
  const SameFileCase cases[] = {
      {d + "/link.xml", d + "/real.xml", true},
      {d + "/chain.xml", d + "/real.xml", true},
      {d + "/chain.xml", d + "/other.xml", false},
      {d + "/dangling.xml", d + "/made.xml", true},
      {d + "/sub/up-dangling.xml", d + "/made.xml", true},
      {d + "/dangling.xml", d + "/sub/up-dangling.xml", true},
      {d + "/dangling.xml", d + "/other-made.xml", false},
      {d + "/dangling.xml", d + "/link.xml", false},
      // ".." after a linked directory is the parent of the directory it leads to.
      {d + "/linkdir/../x.xml", d + "/sub/x.xml", true},
      {d + "/linkdir/../x.xml", d + "/x.xml", false},
      {d + "/linkdir/../new.xml", d + "/sub/new.xml", true},
      {"/dev/null", "/dev/null", true},
      {"/dev/null", d + "/null", true},
      {"/dev/null", "/dev/zero", false},
      {"/dev/null", d + "/real.xml", false},
  };
  expect_same_file_both_ways(cases);
  const auto loop = same_file(d + "/loop", d + "/real.xml");
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().description, system_text(ELOOP));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "made.xml")) << "looking makes nothing";
}

// --- The place check ---------------------------------------------------------------------------

using base::test::verdict_of;

std::vector<std::string> names_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

// Each kind of place as a user whom the mode bits bind, with the verdict that the writer then
// bears out: the check accepts exactly what the writer writes. Run first alone, to see that it
// changes nothing but the directories it makes.
TEST(PrepareOutputFilePosix, JudgesEachPlaceAsTheWriterThenFindsIt) {
  const ScratchDirectory dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged user passes through it
  const std::filesystem::path d = dir.path();
  for (const char* name : {"ro", "open", "sticky", "shut"}) {
    std::filesystem::create_directory(d / name);
  }
  for (const char* name : {"ro/writable.xml", "ro/linked.xml", "sticky/shared.xml"}) {
    write_file(d / name, "an old report");
    ASSERT_EQ(::chmod((d / name).c_str(), 0666), 0) << name;
  }
  for (const char* name : {"ro/locked.xml", "open/locked.xml", "sticky/theirs.xml"}) {
    write_file(d / name, "an old report");
    ASSERT_EQ(::chmod((d / name).c_str(), 0444), 0) << name;
  }
  std::filesystem::create_symlink("../ro/linked.xml", d / "open" / "link.xml");
  std::filesystem::create_symlink("sub/target.xml", d / "open" / "dangling.xml");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = (d / "open" / "sock").string();
  ASSERT_LT(sock_path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
      << std::strerror(errno);
  const ino_t writable_inode = lstat_of(d / "ro" / "writable.xml").st_ino;
  const DirectoryMode ro(d / "ro", 0555);
  const DirectoryMode open(d / "open", 0777);
  const DirectoryMode sticky(d / "sticky", 01777);
  const DirectoryMode shut(d / "shut", 0);
  // As root the checks run as nobody, to whom sticky/theirs.xml belongs to another user.
  const bool others_file = ::geteuid() == 0;

  const auto p = [&](std::string_view relative) { return (d / relative).string(); };
  const std::string denied = system_text(EACCES);
  struct Case {
    std::string path;
    std::string verdict;
  };
  const Case cases[] = {
      {p("ro/new.xml"), "directory_closed '" + p("ro") + "': create a file in '" + p("ro") +
                            "': " + denied},
      {p("ro/writable.xml"), "accepted"},
      {p("ro/locked.xml"), "file '" + p("ro/locked.xml") + "': open '" + p("ro/locked.xml") +
                               "' for writing: " + denied},
      {p("ro/missing/new.xml"), "directory_not_made '" + p("ro/missing") +
                                    "': create the directory '" + p("ro/missing") + "': " + denied},
      {p("open/locked.xml"), "accepted"},  // replaced by a new file, as the directory allows
      {p("open/link.xml"), "accepted"},    // its target is rewritten in place
      {p("open/dangling.xml"), "accepted"},
      {p("open/sock"), "file '" + p("open/sock") + "': open '" + p("open/sock") +
                           "' for writing: " + system_text(ENXIO)},
      {p("open"), "file '" + p("open") + "': write '" + p("open") + "': " + system_text(EISDIR)},
      {p("open/locked.xml/new.xml"),
       "directory_not_made '" + p("open/locked.xml") + "': create the directory '" +
           p("open/locked.xml") + "': " + system_text(ENOTDIR)},
      {p("shut/new.xml"), "file '" + p("shut/new.xml") + "': look up '" + p("shut/new.xml") +
                              "': " + denied},
      {p("sticky/shared.xml"), "accepted"},
      {p("sticky/theirs.xml"),
       others_file ? "file '" + p("sticky/theirs.xml") + "': open '" + p("sticky/theirs.xml") +
                         "' for writing: " + denied
                   : "accepted"},
      {"/dev/null", "accepted"},
  };

  const std::string checked = as_unprivileged_user([&] {
    std::string verdicts;
    for (const Case& c : cases) verdicts += verdict_of(c.path) + "\n";
    return verdicts;
  });
  std::string expected;
  for (const Case& c : cases) expected += c.verdict + "\n";
  EXPECT_EQ(checked, expected);
  // The check made the dangling link's missing directory and nothing else.
  EXPECT_EQ(names_in(d / "ro"),
            (std::vector<std::string>{"linked.xml", "locked.xml", "writable.xml"}));
  EXPECT_EQ(names_in(d / "open"),
            (std::vector<std::string>{"dangling.xml", "link.xml", "locked.xml", "sock", "sub"}));
  EXPECT_TRUE(std::filesystem::is_empty(d / "open" / "sub"));
  EXPECT_EQ(names_in(d / "sticky"), (std::vector<std::string>{"shared.xml", "theirs.xml"}));
  EXPECT_EQ(read_file(d / "ro" / "writable.xml"), "an old report");
  EXPECT_EQ(lstat_of(d / "ro" / "writable.xml").st_ino, writable_inode);
  EXPECT_EQ(read_file(d / "open" / "locked.xml"), "an old report");

  const std::string written = as_unprivileged_user([&] {
    std::string results;
    for (const Case& c : cases) {
      results += write_output_file(c.path, "the report") ? "accepted\n" : "refused\n";
    }
    return results;
  });
  std::string agreeing;
  for (const Case& c : cases) agreeing += c.verdict == "accepted" ? "accepted\n" : "refused\n";
  EXPECT_EQ(written, agreeing);
  EXPECT_EQ(read_file(d / "open" / "sub" / "target.xml"), "the report");
  EXPECT_EQ(link_text(d / "open" / "dangling.xml"), "sub/target.xml");
  ::close(sock);
}

// A write to a FIFO that nobody reads, on a thread of its own. Should its open wait for a reader,
// one opened here after a long grace lets it go, so that the test fails instead of hanging.
template <class Result>
struct WithoutAReader {
  Result result;
  bool waited = false;
};
template <class Write>
auto write_without_a_reader(const std::string& fifo, const Write& write)
    -> WithoutAReader<decltype(write())> {
  using Result = decltype(write());
  std::promise<Result> result;
  std::future<Result> done = result.get_future();
  std::thread writer([&] { result.set_value(write()); });
  int rescue = -1;
  if (done.wait_for(60s) != std::future_status::ready) {
    rescue = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  writer.join();
  if (rescue >= 0) ::close(rescue);
  return {done.get(), rescue >= 0};
}

// A FIFO is judged by check_output_place without being opened: no wait for a reader, and a
// reader that is there sees no writer come and go (Linux reports a hang-up only after a writer
// has been). prepare_output_file opens it without blocking and holds it for the writer: with no
// reader it is refused at once, and with one the reader sees no hang-up until the report is
// written through what is held.
TEST(PrepareOutputFilePosix, AFifoIsOpenedWithoutBlockingOnlyToBeHeldForTheWriter) {
  const ScratchDirectory dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  EXPECT_TRUE(base::check_output_place(fifo)) << "no reader yet, and no wait for one";
  const auto refused = write_without_a_reader(fifo, [&] { return verdict_of(fifo); });
  EXPECT_FALSE(refused.waited) << "preparing does not wait for a reader";
  EXPECT_EQ(refused.result,
            "file '" + fifo + "': open '" + fifo + "' for writing: nobody reads the FIFO");
  const auto written =
      write_without_a_reader(fifo, [&] { return write_output_file(fifo, "bytes"); });
  EXPECT_FALSE(written.waited) << "the writer does not wait for a reader either";
  EXPECT_EQ(described(written.result), "open '" + fifo + "' for writing: nobody reads the FIFO");

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  EXPECT_TRUE(base::check_output_place(fifo));
  pollfd ready{reader, POLLIN, 0};
  EXPECT_EQ(::poll(&ready, 1, 0), 0) << "events " << ready.revents;
  {
    const auto prepared = base::prepare_output_file(fifo);
    ASSERT_TRUE(prepared) << prepared.error().error.description;
    EXPECT_TRUE(prepared->held);
    EXPECT_EQ(::poll(&ready, 1, 0), 0) << "held, so no hang-up: events " << ready.revents;
    EXPECT_EQ(described(write_output_file(fifo, "the report", *prepared)), "written");
  }
  std::array<char, 64> buffer{};
  const ssize_t count = ::read(reader, buffer.data(), buffer.size());
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
            "the report");
  EXPECT_EQ(::read(reader, buffer.data(), buffer.size()), 0) << "and then the end of the file";
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"fifo"});
}

// Devices are opened only by the writer; what a device will do with the bytes is its own affair,
// so /dev/full passes the check and fails the write.
TEST(PrepareOutputFilePosix, ADeviceThatMayBeWrittenIsAccepted) {
  for (const char* device : {"/dev/null", "/dev/full", "/dev/zero"}) {
    if (!std::filesystem::exists(device)) continue;
    EXPECT_EQ(verdict_of(device), "accepted") << device;
  }
  EXPECT_EQ(described(write_output_file("/dev/full", "bytes")),
            "write '/dev/full': " + system_text(ENOSPC));
}

}  // namespace

namespace {

// --- What the survivors of a mutation run showed untested ------------------------------------

// `touch` follows a link to set its target's times; a touch of the link itself
// (AT_SYMLINK_NOFOLLOW) would leave the target's time where it was.
TEST(TouchFilePosix, TouchingThroughALinkAdvancesTheTargetsTime) {
  const ScratchDirectory dir;
  write_file(dir.path() / "old", "keep");
  const auto long_ago = std::filesystem::last_write_time(dir.path() / "old") - 24h;
  std::filesystem::last_write_time(dir.path() / "old", long_ago);
  std::filesystem::create_symlink("old", dir.path() / "link");
  EXPECT_EQ(described(base::touch_file(dir.file("link"))), "written");
  EXPECT_GT(std::filesystem::last_write_time(dir.path() / "old"), long_ago);
  EXPECT_EQ(read_file(dir.path() / "old"), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
}

// A touched file's open meets a FIFO that appeared after the look: with nobody reading it, the
// open fails at once instead of waiting. Should it wait, a reader opened here after a long grace
// lets it go (write_without_a_reader).
TEST(TouchFilePosix, TheOpenOfATouchedFileNeverWaitsForAFifosReader) {
  const ScratchDirectory dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const auto touched =
      write_without_a_reader(fifo, [&] { return base::write_file(fifo, "", base::touched_file); });
  EXPECT_FALSE(touched.waited) << "the open waited for a reader";
  ASSERT_FALSE(touched.result);
  EXPECT_EQ(touched.result.error().code, ENXIO) << touched.result.error().description;
}

// A link's text is read whole, however long: a dangling link whose target is longer than any
// first guess at its length makes the target at its full name.
TEST(WriteOutputFilePosix, ADanglingLinkWithALongTargetMakesTheWholeTarget) {
  const ScratchDirectory dir;
  const std::string directory(200, 'd');
  const std::string name = std::string(200, 'n') + ".xml";
  std::filesystem::create_directory(dir.path() / directory);
  const std::string target = directory + "/" + name;
  ASSERT_GT(target.size(), 256U);
  std::filesystem::create_symlink(target, dir.path() / "link.xml");
  EXPECT_TRUE(base::check_output_place(dir.file("link.xml")));
  EXPECT_EQ(described(write_output_file(dir.file("link.xml"), "the report")), "written");
  EXPECT_EQ(read_file(dir.path() / directory / name), "the report");
  EXPECT_EQ(names_in(dir.path() / directory), std::vector<std::string>{name});
  EXPECT_EQ(link_text(dir.path() / "link.xml"), target);
}

// --- Owners and hard links of a replaced report ----------------------------------------------

TEST(WriteOutputFilePosix, AReplacedFileKeepsItsOwnerAndGroupWhereThisUserMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  const ScratchDirectory dir;
  const std::string path = dir.file("report.xml");
  write_file(path, "old");
  ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const ino_t inode = lstat_of(path).st_ino;
  EXPECT_EQ(described(write_output_file(path, "new")), "written");
  EXPECT_EQ(read_file(path), "new");
  const struct stat after = lstat_of(path);
  EXPECT_NE(after.st_ino, inode) << "replaced by a rename, as before";
  EXPECT_EQ(after.st_uid, nobody);
  EXPECT_EQ(after.st_gid, nobody);
  EXPECT_EQ(after.st_mode & 07777, 0640U);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"});
}

// --- The place check asks the directory itself --------------------------------------------------

// Root passes every permission check, yet /sys takes no new file: the check makes one of its own
// to find that out before the run, where access(2) would say yes and the write fail at the end.
TEST(PrepareOutputFilePosix, ADirectoryThatTakesNoNewFileIsRefusedAlsoForRoot) {
  struct stat sys{};
  if (::stat("/sys/kernel", &sys) != 0 || !S_ISDIR(sys.st_mode)) GTEST_SKIP() << "no /sys here";
  EXPECT_EQ(base::test::verdict_of("/sys/x.xml", base::test::Description::elided),
            "directory_closed '/sys': create a file in '/sys': ...");
  EXPECT_EQ(base::test::verdict_of("/sys/new-directory/x.xml", base::test::Description::elided),
            "directory_not_made '/sys/new-directory': create the directory '/sys/new-directory': "
            "...");
  EXPECT_FALSE(std::filesystem::exists("/sys/new-directory"));
  EXPECT_FALSE(base::check_touch_place("/sys/status"));
  EXPECT_FALSE(base::check_marker_place("/sys/marker"));
}

// --- Which path names the program's own standard streams -----------------------------------------

// In a child process whose standard output and error are files of the test's own: each is named
// by its path, through a link too, and the null device by neither.
TEST(StandardStreamNamed, NamesTheFilesOfStandardOutputAndErrorButNotTheNullDevice) {
  const ScratchDirectory dir;
  const std::string out = dir.file("out.txt");
  const std::string err = dir.file("err.txt");
  write_file(out, "");
  write_file(err, "");
  std::filesystem::create_symlink("err.txt", dir.path() / "err-link");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
        ::dup2(err_fd, STDERR_FILENO) < 0) {
      ::_exit(10);
    }
    using base::StandardStream;
    if (base::standard_stream_named(out) != StandardStream::output) ::_exit(1);
    if (base::standard_stream_named(err) != StandardStream::error) ::_exit(2);
    if (base::standard_stream_named(dir.file("err-link")) != StandardStream::error) ::_exit(3);
    if (base::standard_stream_named(dir.file("missing"))) ::_exit(4);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0) ::_exit(11);
    if (base::standard_stream_named("/dev/null")) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed";
}

}  // namespace
