// The scratch directory itself: fresh and distinct, named after its test, filled and read back
// byte for byte, and gone afterwards with everything in it, read-only content too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::read_file;
using testkit::ScratchDirectory;
using testkit::write_file;

TEST(ScratchDirectory, IsAFreshDirectoryOfItsOwnBelowTheTemporaryDirectory) {
  fs::path first_path;
  {
    const ScratchDirectory first;
    const ScratchDirectory second;
    first_path = first.path();
    EXPECT_NE(first.path(), second.path());
    for (const ScratchDirectory* dir : {&first, &second}) {
      EXPECT_TRUE(fs::is_directory(dir->path())) << dir->path();
      EXPECT_TRUE(fs::is_empty(dir->path())) << dir->path();
      EXPECT_EQ(fs::temp_directory_path() / dir->path().filename(), dir->path());
      EXPECT_TRUE(dir->path().filename().string().contains("ScratchDirectory.IsAFresh"))
          << dir->path();
    }
  }
  EXPECT_FALSE(fs::exists(first_path)) << first_path;
}

TEST(ScratchDirectory, WritesFilesWithTheirDirectoriesAndReadsThemBackByteForByte) {
  const ScratchDirectory dir;
  const std::string bytes("line\r\nnul \0 end\n\xff", 17);
  dir.write("a/b/c.txt", bytes);
  dir.write("top.txt", "");
  EXPECT_EQ(read_file(dir.path() / "a" / "b" / "c.txt"), bytes);
  EXPECT_EQ(read_file(dir.file("top.txt")), "");
  EXPECT_EQ(read_file(dir.path() / "missing.txt"), "");
  write_file(dir.path() / "top.txt", "replaced");
  EXPECT_EQ(read_file(dir.path() / "top.txt"), "replaced");
  EXPECT_EQ(dir.file("top.txt"), (dir.path() / "top.txt").string());
}

TEST(ScratchDirectory, NamesWhatItHoldsInByteOrder) {
  const ScratchDirectory dir;
  EXPECT_TRUE(dir.names().empty());
  for (const char* name : {"b.xml", "a.xml", "B", ".hidden", "a-dir/inner"}) dir.write(name, "x");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".hidden", "B", "a-dir", "a.xml", "b.xml"}));
}

// What a test may leave behind: a read-only file, and a directory that takes no new entry over a
// directory that cannot even be searched.
void leave_read_only_content(const ScratchDirectory& dir) {
  dir.write("read-only.txt", "x");
  dir.write("locked/inner/file.txt", "x");
  fs::permissions(dir.path() / "read-only.txt", fs::perms::owner_read, fs::perm_options::replace);
  fs::permissions(dir.path() / "locked" / "inner" / "file.txt", fs::perms::owner_read,
                  fs::perm_options::replace);
  fs::permissions(dir.path() / "locked" / "inner", fs::perms::owner_read, fs::perm_options::replace);
  fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
}

TEST(ScratchDirectory, RemovesEverythingInItReadOnlyContentToo) {
  fs::path removed;
  {
    const ScratchDirectory dir;
    removed = dir.path();
    dir.write("deep/er/file.txt", "x");
    leave_read_only_content(dir);
  }
  EXPECT_FALSE(fs::exists(removed)) << removed;
}

TEST(ScratchDirectory, KeptOnFailureOnlyIsRemovedAfterAPassingTest) {
  fs::path removed;
  {
    const ScratchDirectory dir(ScratchDirectory::Keep::on_failure);
    removed = dir.path();
    dir.write("file.txt", "x");
  }
  EXPECT_FALSE(fs::exists(removed)) << removed;
}

// A link to a directory outside is removed as a link: what it points to stays, with its modes,
// also when the read-only content beside the link has to be made removable first.
TEST(ScratchDirectory, RemovesALinkWithoutWhatItPointsTo) {
  const ScratchDirectory outside;
  outside.write("kept.txt", "kept");
  fs::permissions(outside.path() / "kept.txt", fs::perms::owner_read, fs::perm_options::replace);
  const fs::perms kept_perms = fs::status(outside.path() / "kept.txt").permissions();
  fs::path removed;
  {
    const ScratchDirectory dir;
    removed = dir.path();
    std::error_code error;
    fs::create_directory_symlink(outside.path(), dir.path() / "link", error);
    if (error) GTEST_SKIP() << "no directory links here: " << error.message();
    leave_read_only_content(dir);
  }
  EXPECT_FALSE(fs::exists(removed)) << removed;
  EXPECT_EQ(read_file(outside.path() / "kept.txt"), "kept");
  EXPECT_EQ(fs::status(outside.path() / "kept.txt").permissions(), kept_perms);
}

}  // namespace
