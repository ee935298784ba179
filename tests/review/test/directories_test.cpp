// Directory creation with missing ancestors: existing, concurrent and blocked paths.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.hpp"
#include "start_line.hpp"
#include "base/files.hpp"
#include "support/os/directories.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {
namespace {

TEST(CreateDirectories, MakesEveryMissingAncestor) {
  testkit::ScratchDirectory temp;
  const auto deep = temp.path() / "a" / "b" / "c";
  const auto made = make_directories(deep);
  ASSERT_TRUE(made.has_value()) << made.error().message();
  EXPECT_TRUE(std::filesystem::is_directory(deep));
}

TEST(CreateDirectories, AcceptsAnExistingDirectoryAndKeepsItsContents) {
  testkit::ScratchDirectory temp;
  std::ofstream(temp.path() / "kept") << "x";
  const auto made = make_directories(temp.path());
  ASSERT_TRUE(made.has_value()) << made.error().message();
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "kept"));
}

TEST(CreateDirectories, TakesNonAsciiNames) {
  testkit::ScratchDirectory temp;
  const auto path = temp.path() / path_from_utf8("d\xC3\xBCr \xE6\x97\xA5") / "x";
  ASSERT_TRUE(make_directories(path).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(CreateDirectories, EightThreadsOnOverlappingTreesAllSucceed) {
  // Several rounds, each on a fresh tree, so that the threads meet at every level.
  for (int round = 0; round < 20; ++round) {
    testkit::ScratchDirectory temp;
    constexpr int threads = 8;
    testkit::StartLine start(threads);
    std::vector<std::string> failures(threads);
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        // Half share the whole path, half add a leaf of their own.
        auto path = temp.path() / "shared" / "a" / "b" / "c";
        if (t % 2 == 1) path /= "leaf" + std::to_string(t);
        start.arrive_and_wait();
        const auto made = make_directories(path);
        if (!made) failures[static_cast<std::size_t>(t)] = made.error().message();
      });
    }
    workers.clear();
    for (int t = 0; t < threads; ++t) {
      EXPECT_EQ(failures[static_cast<std::size_t>(t)], "") << "thread " << t << ", round " << round;
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "shared" / "a" / "b" / "c" / "leaf7"));
  }
}

TEST(CreateDirectories, FailsWhenAComponentIsAFile) {
  testkit::ScratchDirectory temp;
  std::ofstream(temp.path() / "file") << "x";
  for (const auto& path : {temp.path() / "file", temp.path() / "file" / "below",
                           temp.path() / "file" / "below" / "deeper"}) {
    const auto made = make_directories(path);
    ASSERT_FALSE(made.has_value()) << path_to_utf8(path);
    EXPECT_NE(made.error().code, 0);
    EXPECT_EQ(made.error().description, base::system_error_text(made.error().code));
    EXPECT_TRUE(made.error().operation.starts_with("create directory '" + path_to_utf8(temp.path())))
        << made.error().operation;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "file"));
}

// The temporary directory is shared with every user of the machine: a link where a directory
// should be is not taken for that directory, whether it points at a directory elsewhere or at
// nothing, and where it points stays untouched.
TEST(CreateDirectories, RefusesALinkInPlaceOfTheDirectory) {
  testkit::ScratchDirectory temp;
  const auto elsewhere = temp.path() / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  for (const auto& target : {elsewhere, temp.path() / "nothing"}) {
    const auto link = temp.path() / ("link-to-" + path_to_utf8(target.filename()));
    std::error_code error;
    std::filesystem::create_directory_symlink(target, link, error);
    if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    const auto made = make_directories(link);
    ASSERT_FALSE(made.has_value()) << path_to_utf8(link);
    EXPECT_EQ(made.error().message(),
              "create directory " + quoted_path(link) + ": " + std::string(base::link_refusal()));
    EXPECT_TRUE(made.error().description.contains("symbolic link")) << made.error().description;
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "nothing"));
}

}  // namespace
}  // namespace review
