// Text from outside on POSIX, where a file name may hold any byte but "/" and NUL: a temporary
// directory whose name holds an escape sequence, a line feed and a byte that is not UTF-8 reaches
// the failure message escaped, on one line.
#include <gtest/gtest.h>

#include <fstream>

#include "scratch_directory.hpp"
#include "support/os/directories.hpp"
#include "support/steps/scratch_root.hpp"
#include "support/text/path_text.hpp"

namespace review {
namespace {

TEST(OutsideTextPosix, ATemporaryDirectoryWithControlBytesIsEscapedInTheMessage) {
  testkit::ScratchDirectory temp;
  // A file, so that the scratch root below it cannot be made.
  const std::filesystem::path hostile = temp.path() / "\x1b[2J\x1b[31mred\nline\xFF";
  std::ofstream(hostile) << "a file";
  const ScratchSources sources{
      [] { return std::uint32_t{42}; }, [] { return std::expected<U128, base::Error>(900); },
      [&] { return std::expected<std::filesystem::path, base::Error>(hostile); }, &make_directories,
      nullptr};
  const auto root = make_scratch_root_from(sources);
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().message(), "create directory '" + path_to_utf8(temp.path()) +
                                        "/\\x1b[2J\\x1b[31mred\\nline\\xff/mg-review-int-42-900': " +
                                        base::system_error_text(ENOTDIR));
}

}  // namespace
}  // namespace review
