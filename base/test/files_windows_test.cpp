// The report writer and same_file on Windows: device names are written as they are, never
// replaced by a file, and compare by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "files_test_support.hpp"
#include "scratch_directory.hpp"

namespace {

using base::write_output_file;
using base::test::described;
using base::test::expect_same_file_both_ways;
using base::test::SameFileCase;
using test_scratch::ScratchDirectory;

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

}  // namespace
