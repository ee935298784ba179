// The report writer and same_file on Windows: device names are written as they are, never
// replaced by a file, and compare by name; the place check judges them without opening them.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/handle.hpp"
#include "files_test_support.hpp"
#include "scratch_directory.hpp"

namespace {

using base::write_output_file;
using base::test::described;
using base::test::expect_same_file_both_ways;
using base::test::SameFileCase;
using testkit::ScratchDirectory;

TEST(WriteOutputFileWindows, TheNullDeviceIsWrittenToAndNoFileMade) {
  const ScratchDirectory dir;
  // NUL is the device in any directory too.
  const std::vector<std::string> paths = {"NUL", "nul", "\\\\.\\NUL", dir.file("NUL")};
  for (const std::string& path : paths) {
    EXPECT_EQ(described(write_output_file(path, "to nowhere")), "written") << path;
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(SameFileWindows, DeviceNamesCompareIgnoringCase) {
  const ScratchDirectory dir;
  const SameFileCase cases[] = {
      {"NUL", "nul", true},
      {"NUL", "\\\\.\\NUL", true},
      {"NUL", dir.file("missing.xml"), false},
      {"NUL", "CON", false},
  };
  expect_same_file_both_ways(cases);
}

// The place check on Windows: devices are not opened, a directory is refused in the words that
// POSIX uses, a file that someone holds open now may be free when the report is written, and a
// read-only file is refused as the writer would refuse it.
TEST(PrepareOutputFileWindows, JudgesDevicesDirectoriesAndHeldFiles) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "a-directory");
  testkit::write_file(dir.path() / "held.xml", "held");
  testkit::write_file(dir.path() / "read-only.xml", "kept");
  const std::wstring read_only = (dir.path() / "read-only.xml").wstring();
  ASSERT_NE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  const std::wstring held_path = (dir.path() / "held.xml").wstring();
  const base::Handle held(CreateFileW(held_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held) << GetLastError();

  const auto verdict = [](const std::string& path) -> std::string {
    const auto prepared = base::prepare_output_file(path);
    return prepared ? "accepted" : prepared.error().error.message();
  };
  for (const std::string& path : {std::string("NUL"), std::string("\\\\.\\NUL"), dir.file("NUL"),
                                  dir.file("held.xml")}) {
    EXPECT_EQ(verdict(path), "accepted") << path;
  }
  EXPECT_EQ(verdict(dir.file("a-directory")),
            "write " + base::test::quoted(dir.file("a-directory")) + ": Is a directory");
  // Windows refuses to replace a read-only file; Wine lets root do it. Either way the check says
  // what the writer then finds.
  const std::string read_only_verdict = verdict(dir.file("read-only.xml"));
  if (read_only_verdict != "accepted") {
    EXPECT_TRUE(read_only_verdict.starts_with(
        "open " + base::test::quoted(dir.file("read-only.xml")) + " for writing: "))
        << read_only_verdict;
  }
  EXPECT_EQ(write_output_file(dir.file("read-only.xml"), "new").has_value(),
            read_only_verdict == "accepted");
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-directory", "held.xml", "read-only.xml"}));
}

}  // namespace

namespace {

// Points one standard handle at another handle for the length of a test, and back.
class StandardHandle {
 public:
  StandardHandle(DWORD which, HANDLE handle) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which_, handle);
  }
  StandardHandle(const StandardHandle&) = delete;
  StandardHandle& operator=(const StandardHandle&) = delete;
  ~StandardHandle() { SetStdHandle(which_, saved_); }

 private:
  DWORD which_;
  HANDLE saved_;
};

base::Handle open_for_writing(const std::string& path) {
  return base::Handle(CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The files that standard output and error write to are named by their paths; the null device
// and another file by neither.
TEST(StandardStreamNamedWindows, NamesTheFilesOfStandardOutputAndErrorButNotTheNullDevice) {
  const ScratchDirectory dir;
  const std::string out = dir.file("out.txt");
  const std::string err = dir.file("err.txt");
  const base::Handle out_file = open_for_writing(out);
  const base::Handle err_file = open_for_writing(err);
  ASSERT_TRUE(out_file && err_file);
  const base::Handle null_device = open_for_writing("NUL");
  ASSERT_TRUE(null_device);
  {
    const StandardHandle output(STD_OUTPUT_HANDLE, out_file.get());
    const StandardHandle error(STD_ERROR_HANDLE, err_file.get());
    EXPECT_EQ(base::standard_stream_named(out), base::StandardStream::output);
    EXPECT_EQ(base::standard_stream_named(err), base::StandardStream::error);
    EXPECT_EQ(base::standard_stream_named(dir.file("missing")), std::nullopt);
  }
  const StandardHandle output(STD_OUTPUT_HANDLE, null_device.get());
  const StandardHandle error(STD_ERROR_HANDLE, null_device.get());
  EXPECT_EQ(base::standard_stream_named("NUL"), std::nullopt);
  EXPECT_EQ(base::standard_stream_named(out), std::nullopt);
}

}  // namespace
