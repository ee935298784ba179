// make_scratch_root: the order of its steps with injected sources, and the real thing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scratch_directory.hpp"
#include "support/os/directories.hpp"
#include "support/os/epoch_nanos.hpp"
#include "support/os/system_info.hpp"
#include "support/steps/scratch_root.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {
namespace {

// Sources that record which steps ran.
struct Recorder {
  // Filled in the order the steps run, so a step that is not reached leaves no entry.
  std::vector<std::string> steps;
  // This and the other results start as successes; a test overwrites one before the call to make
  // that step fail or answer differently.
  std::expected<U128, base::Error> reading = U128{900};
  std::expected<std::filesystem::path, base::Error> temp = std::filesystem::path("tmp-root");
  std::expected<void, base::Error> created{};
  std::vector<std::filesystem::path> made;

  // The lambdas hold a pointer to this Recorder and read its fields when they run, so it must
  // outlive the sources and stay where it is. Without a guard the clock reading goes into the name
  // as it is.
  ScratchSources sources(UniqueNanos* unique = nullptr) {
    return ScratchSources{
        [this] {
          steps.push_back("pid");
          return std::uint32_t{42};
        },
        [this] {
          steps.push_back("clock");
          return reading;
        },
        [this] {
          steps.push_back("temp");
          return temp;
        },
        [this](const std::filesystem::path& p) {
          steps.push_back("create");
          made.push_back(p);
          return created;
        },
        unique};
  }
};

TEST(MakeScratchRootFrom, JoinsTempDirectoryAndName) {
  Recorder recorder;
  const auto root = make_scratch_root_from(recorder.sources());
  ASSERT_TRUE(root.has_value()) << root.error().message();
  EXPECT_EQ(*root, std::filesystem::path("tmp-root") / "mg-review-int-42-900");
  // The directory comes last because its path needs the results of the three steps before it.
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"pid", "clock", "temp", "create"}));
  ASSERT_EQ(recorder.made.size(), 1u);
  EXPECT_EQ(recorder.made[0], *root);
}

TEST(MakeScratchRootFrom, AddsNoSeparatorWhereTheTempDirectoryEndsInOne) {
  Recorder recorder;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  // Joining a dummy name and dropping its one letter leaves a path that ends in a single separator
  // of the platform's own kind: "/tmp/x" becomes "/tmp/".
  std::string with_separator = path_to_utf8(temp / "x");
  with_separator.pop_back();
  recorder.temp = path_from_utf8(with_separator);
  const auto root = make_scratch_root_from(recorder.sources());
  ASSERT_TRUE(root.has_value());
  // The name must follow that separator directly; the strings are compared because path equality
  // could hide a doubled separator.
  EXPECT_EQ(path_to_utf8(*root), with_separator + "mg-review-int-42-900");
}

TEST(MakeScratchRootFrom, ClockAtTheEpochGivesZero) {
  Recorder recorder;
  // A reading of zero is a valid count, not a sign of a missing clock.
  recorder.reading = U128{0};
  const auto root = make_scratch_root_from(recorder.sources());
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->filename(), "mg-review-int-42-0");
}

TEST(MakeScratchRootFrom, ClockBeforeTheEpochCreatesNothing) {
  Recorder recorder;
  // One second before the epoch has no unsigned count, so the conversion itself yields the error,
  // and the recorder's clock step hands it on.
  recorder.reading = nanos_since_epoch(PosixClockReading{-1, 0});
  const auto root = make_scratch_root_from(recorder.sources());
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().message(),
            "read the system clock: the clock reads 1000000000 ns before the Unix epoch");
  // The clock's error ends the call before the temporary directory is even looked up.
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"pid", "clock"}));
  EXPECT_TRUE(recorder.made.empty());
}

TEST(MakeScratchRootFrom, PassesOnTheErrorsOfItsSources) {
  Recorder no_temp;
  // The message joins the operation and the description with a colon; the code 2 does not appear
  // in it.
  no_temp.temp = std::unexpected(base::Error{"find the temporary directory", "no such thing", 2});
  const auto without_temp = make_scratch_root_from(no_temp.sources());
  ASSERT_FALSE(without_temp.has_value());
  EXPECT_EQ(without_temp.error().message(), "find the temporary directory: no such thing");
  EXPECT_TRUE(no_temp.made.empty());

  Recorder no_create;
  // Here the earlier steps succeed and the last one fails; its error must arrive with no text
  // added around it.
  no_create.created = std::unexpected(base::Error{"create directory 'x'", "Not a directory", 20});
  const auto not_created = make_scratch_root_from(no_create.sources());
  ASSERT_FALSE(not_created.has_value());
  EXPECT_EQ(not_created.error().message(), "create directory 'x': Not a directory");
}

TEST(MakeScratchRootFrom, TwoCallsWithOneClockReadingGetTwoRoots) {
  Recorder recorder;
  // Both calls read 900 and share this guard, whose step is 100, so the second name gets 1000.
  // With a guard for each call, both would get 900.
  UniqueNanos unique(100);
  const auto first = make_scratch_root_from(recorder.sources(&unique));
  const auto second = make_scratch_root_from(recorder.sources(&unique));
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->filename(), "mg-review-int-42-900");
  EXPECT_EQ(second->filename(), "mg-review-int-42-1000");
}

// With the real directory creation below a directory of the test's own.
class ScratchRootOnDisk : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no test sees what another left at the
  // same name.
  testkit::ScratchDirectory temp;
  // The fixed process id and clock reading make the name known beforehand, so a test can put
  // something at mg-review-int-42-900 first. The null guard keeps the count at 900.
  ScratchSources sources() {
    return ScratchSources{[] { return std::uint32_t{42}; }, [] { return std::expected<U128, base::Error>(900); },
                          [this] { return std::expected<std::filesystem::path, base::Error>(temp.path()); },
                          &make_own_directory, nullptr};
  }
};

TEST_F(ScratchRootOnDisk, TakesOverAnExistingDirectoryUnchanged) {
  const std::filesystem::path taken = temp.path() / "mg-review-int-42-900";
  std::filesystem::create_directory(taken);
  // This user's alone, whatever the umask: only such a directory is taken over.
  std::filesystem::permissions(taken, std::filesystem::perms::owner_all);
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // call. It would be gone if the directory were emptied or made anew.
  std::ofstream(taken / "left-over") << "kept";
  const auto root = make_scratch_root_from(sources());
  ASSERT_TRUE(root.has_value()) << root.error().message();
  EXPECT_EQ(*root, taken);
  EXPECT_TRUE(std::filesystem::exists(taken / "left-over"));
}

TEST_F(ScratchRootOnDisk, FailsWithTheSystemErrorWhenTheNameIsAFile) {
  const std::filesystem::path taken = temp.path() / "mg-review-int-42-900";
  std::ofstream(taken) << "a file";
  const auto root = make_scratch_root_from(sources());
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().operation, "create directory '" + path_to_utf8(taken) + "'");
  // The code and its text differ between platforms, so the description is checked against the
  // system's own text for the reported code.
  EXPECT_EQ(root.error().description, base::system_error_text(root.error().code));
  EXPECT_NE(root.error().code, 0);
  // The failed call must leave the file in place instead of replacing it with a directory.
  EXPECT_TRUE(std::filesystem::is_regular_file(taken));
}

// With the process id and the clock known, the scratch root's name can be taken in advance by a
// link in the shared temporary directory. It is refused, and nothing appears where it points.
TEST_F(ScratchRootOnDisk, RefusesALinkPlantedAtTheName) {
  const std::filesystem::path elsewhere = temp.path() / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  const std::filesystem::path taken = temp.path() / "mg-review-int-42-900";
  std::error_code error;
  // The overload with an error code does not throw when the system refuses, so a platform or
  // account that cannot make links skips the test.
  std::filesystem::create_directory_symlink(elsewhere, taken, error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  const auto root = make_scratch_root_from(sources());
  ASSERT_FALSE(root.has_value()) << path_to_utf8(*root);
  EXPECT_EQ(root.error().operation, "create directory " + quoted_path(taken));
  EXPECT_TRUE(root.error().description.contains("symbolic link")) << root.error().description;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// Uses the real process id, clock and temporary directory. Both calls run in one process, so the
// names share their prefix and only the count can tell them apart.
TEST(TryMakeScratchRoot, MakesAFreshDirectoryBelowTheTemporaryDirectory) {
  const auto temp = temp_directory();
  ASSERT_TRUE(temp.has_value()) << temp.error().message();
  const auto first = try_make_scratch_root();
  const auto second = try_make_scratch_root();
  ASSERT_TRUE(first.has_value()) << first.error().message();
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_NE(*first, *second);
  for (const auto& root : {*first, *second}) {
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_TRUE(root.is_absolute());
    // Rebuilding the path from its last component shows that the root lies directly in the
    // temporary directory, not deeper.
    EXPECT_EQ(root, *temp / root.filename()) << path_to_utf8(root);
    const std::string prefix = "mg-review-int-" + std::to_string(current_process_id()) + "-";
    const std::string name = path_to_utf8(root.filename());
    ASSERT_EQ(name.substr(0, prefix.size()), prefix);
    const std::string digits = name.substr(prefix.size());
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    // A leading zero is allowed only when the whole count is 0.
    EXPECT_TRUE(digits == "0" || digits[0] != '0');
    // On a clock that counts in steps of 100 ns, even a count moved on from a repeat ends in 00,
    // as 900 does when it becomes 1000. The lone 0 is a multiple too but has just one digit.
    if (clock_step() == 100) {
      EXPECT_TRUE(digits == "0" || digits.ends_with("00")) << digits;
    }
    // These roots are outside any directory the test cleans up by itself. The call removes only an
    // empty directory and throws on a filled one, which fits roots that were just made.
    std::filesystem::remove(root);
  }
}

}  // namespace
}  // namespace review
