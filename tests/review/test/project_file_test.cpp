// write_project_file: exact contents, directories, links refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_directory.hpp"
#include "base/files.hpp"
#include "support/os/directories.hpp"
#include "support/steps/project_file.hpp"
#include "support/steps/review_fixture.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {
namespace {

// Sizes the buffer from the file's length and reads it in binary, so that line ends and NUL bytes
// compare as they stand on disk. A file that cannot be opened or gives fewer bytes comes back as
// "(unreadable)", not as a string padded with NULs; an empty file comes back as "". A missing file
// throws from file_size.
std::string read_all(const std::filesystem::path& path) {
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return in ? bytes : std::string("(unreadable)");
}

// Lists the names directly in `dir`, without going down into subdirectories.
std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(path_to_utf8(entry.path().filename()));
  }
  // directory_iterator promises no order, so the names are sorted before a test compares them with
  // a fixed list.
  std::ranges::sort(names);
  return names;
}

TEST(WriteProjectFile, TopLevelFileMakesNoDirectory) {
  testkit::ScratchDirectory temp;
  const auto written = try_write_project_file(temp.path(), "mossgate.toml", "a = 1\n");
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(read_all(temp.path() / "mossgate.toml"), "a = 1\n");
  // The whole listing is compared, so a stray directory or a leftover temporary file would fail
  // here too.
  EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"mossgate.toml"});
}

TEST(WriteProjectFile, NestedFileMakesItsDirectoryFirst) {
  testkit::ScratchDirectory temp;
  const auto written = try_write_project_file(temp.path(), "src/auth.rs", "fn ok() {}\n");
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "src"));
  EXPECT_EQ(read_all(temp.path() / "src" / "auth.rs"), "fn ok() {}\n");
}

TEST(WriteProjectFile, OverALongerFileLeavesExactlyTheNewContents) {
  testkit::ScratchDirectory temp;
  // The old file is longer than the new contents: a write that did not truncate would leave 9994
  // of the 10000 x's after the 6 bytes of "short\n".
  std::ofstream(temp.path() / "mossgate.toml", std::ios::binary) << std::string(10000, 'x');
  ASSERT_TRUE(try_write_project_file(temp.path(), "mossgate.toml", "short\n").has_value());
  EXPECT_EQ(read_all(temp.path() / "mossgate.toml"), "short\n");
}

TEST(WriteProjectFile, WritesBytesUnchanged) {
  testkit::ScratchDirectory temp;
  // The length is given because the literal holds a NUL: built from the pointer alone, the string
  // would end after "ends", at 15 of its 21 bytes. The lone line feed and the CR LF pair would
  // show a text-mode write on Windows, and \xFF a conversion that expects UTF-8.
  const std::string bytes("line\nwith\r\nends\0and\xFF\n", 21);
  ASSERT_TRUE(try_write_project_file(temp.path(), "a/b/c.bin", bytes).has_value());
  EXPECT_EQ(read_all(temp.path() / "a" / "b" / "c.bin"), bytes);
}

TEST(WriteProjectFile, EmptyContentsGiveAnEmptyFile) {
  testkit::ScratchDirectory temp;
  // The file starts with contents, so that a write of nothing must still empty it; skipping the
  // write for empty input would leave "not yet".
  std::ofstream(temp.path() / "empty") << "not yet";
  ASSERT_TRUE(try_write_project_file(temp.path(), "empty", "").has_value());
  EXPECT_EQ(std::filesystem::file_size(temp.path() / "empty"), 0u);
}

TEST(WriteProjectFile, ParentThatIsAFileFailsAndKeepsWhatWasWritten) {
  testkit::ScratchDirectory temp;
  ASSERT_TRUE(try_write_project_file(temp.path(), "mossgate.toml", "first\n").has_value());
  // A regular file takes the name that the directory needs, so the failure comes from making the
  // directory, before any file in it is opened.
  std::ofstream(temp.path() / "src") << "a file";
  const auto written = try_write_project_file(temp.path(), "src/auth.rs", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().operation,
            "create directory '" + path_to_utf8(temp.path() / "src") + "'");
  // A failed write undoes nothing: the file from the earlier, successful call stays as it was.
  EXPECT_EQ(read_all(temp.path() / "mossgate.toml"), "first\n");
}

TEST(WriteProjectFile, FileNameThatIsADirectoryFailsToOpen) {
  testkit::ScratchDirectory temp;
  std::filesystem::create_directory(temp.path() / "mossgate.toml");
  const auto written = try_write_project_file(temp.path(), "mossgate.toml", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().operation, "open '" + path_to_utf8(temp.path() / "mossgate.toml") + "'");
  // The code for opening a directory differs by platform, so the description is checked against
  // the system's text for whatever code came back.
  EXPECT_EQ(written.error().description, base::system_error_text(written.error().code));
}

// A scratch root whose name was taken by a real directory is used (that is how an existing
// directory is taken over), but links planted inside it are not written through: not at either
// fixture file, and not at src in place of the directory.
TEST(WriteProjectFile, RefusesLinksPlantedInATakenOverDirectory) {
  testkit::ScratchDirectory temp;
  const std::filesystem::path root = temp.path() / "root";
  const std::filesystem::path victim = temp.path() / "victim";
  std::filesystem::create_directories(root);
  std::ofstream(victim, std::ios::binary) << "victim";
  // Each fixture path in turn is planted as a link to `victim`. For a top-level file the parent is
  // `root` itself, which exists already, and create_directories then does nothing; for src/auth.rs
  // it makes a real src, so that only the last component is a link.
  for (const ProjectFile& file : review_fixture) {
    const std::filesystem::path planted = join_relative(root, file.path);
    std::filesystem::create_directories(planted.parent_path());
    std::error_code error;
    std::filesystem::create_symlink(victim, planted, error);
    // Making a link can need a privilege, as on Windows. The skip returns from the whole test, so
    // the directory link further down is not tried either.
    if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    const auto written = try_write_project_file(root, file.path, file.contents);
    ASSERT_FALSE(written.has_value()) << file.path;
    EXPECT_EQ(written.error().operation, "open " + quoted_path(planted));
    EXPECT_TRUE(written.error().description.contains("symbolic link")) << written.error().description;
    // The error alone would not show that the link was left alone: the target's bytes must be
    // unchanged as well, neither truncated nor overwritten.
    EXPECT_EQ(read_all(victim), "victim") << file.path;
  }

  // The second part needs a root of its own, because src under the first one is now a real
  // directory.
  const std::filesystem::path other_root = temp.path() / "other-root";
  const std::filesystem::path elsewhere = temp.path() / "elsewhere";
  std::filesystem::create_directories(other_root);
  std::filesystem::create_directories(elsewhere);
  std::error_code error;
  std::filesystem::create_directory_symlink(elsewhere, other_root / "src", error);
  if (error) GTEST_SKIP() << "no directory link can be made here: " << error.message();
  const auto written = try_write_project_file(other_root, "src/auth.rs", "x");
  ASSERT_FALSE(written.has_value());
  // Here the link stands at a parent directory, so the refusal comes from the directory step and
  // names src, not the file below it.
  EXPECT_EQ(written.error().message(), "create directory " + quoted_path(other_root / "src") +
                                           ": " + std::string(base::link_refusal()));
  // Nothing was made on the far side of the link, not even an empty auth.rs.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// A close that fails is the only news of a write that the system could not complete.
TEST(WriteProjectFile, AFailingCloseIsAFailureToWriteTheFile) {
  testkit::ScratchDirectory temp;
  // 5: EIO on POSIX, ERROR_ACCESS_DENIED on Windows.
  base::set_close_fault([](const std::string&) -> std::int64_t { return 5; });
  const auto written = try_write_project_file(temp.path(), "mossgate.toml", "a = 1\n");
  // Cleared before the first assertion: a failing ASSERT returns from the test and would leave the
  // fault set for the tests that run after it.
  base::set_close_fault({});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "write " + quoted_path(temp.path() / "mossgate.toml") +
                                           ": " + base::system_error("", 5).description);
}

TEST(ReviewFixture, IsTheTwoFilesInOrderWithLineFeedsOnly) {
  ASSERT_EQ(review_fixture.size(), 2u);
  EXPECT_EQ(review_fixture[0].path, "mossgate.toml");
  // The exact sizes catch a change to the fixture that the checks below would let through.
  EXPECT_EQ(review_fixture[0].contents.size(), 116u);
  EXPECT_EQ(review_fixture[1].path, "src/auth.rs");
  EXPECT_EQ(review_fixture[1].contents.size(), 32u);
  for (const ProjectFile& file : review_fixture) {
    EXPECT_EQ(file.contents.find('\r'), std::string_view::npos) << file.path;
    EXPECT_TRUE(file.contents.ends_with("\n")) << file.path;
    EXPECT_EQ(file.contents.find("\n\n"), std::string_view::npos) << file.path;
  }
  EXPECT_TRUE(review_fixture[1].contents.starts_with("// [impl->REQ-A-001]\n"));
}

}  // namespace
}  // namespace review
