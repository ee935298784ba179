// A directory to be this user's own on POSIX, where the temporary directory is shared: one that
// was there already is taken only when this user owns it and no one else can write to it; one
// that the call made is taken whatever the umask left of its mode.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "scratch_directory.hpp"
#include "support/os/directories.hpp"
#include "support/text/quoted_path.hpp"

namespace review {
namespace {

// An owner other than the test's own, as another user of the machine: nobody, on Debian.
constexpr uid_t other_user = 65534;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

struct Planted {
  const char* what;
  mode_t mode;
  bool other_owner;     // chowned to other_user, which only root can do
  const char* refusal;  // the description of the failure; nullptr where the directory is taken
};

TEST(MakeOwnDirectory, TakesAnExistingDirectoryOnlyWhenItIsThisUsersAlone) {
  const Planted cases[] = {
      {"own, owner only", 0700, false, nullptr},
      {"own, others may read", 0755, false, nullptr},
      {"own, everyone may write",
       0777, false,
       "it exists as a directory that other users can write to (mode 0777), which is not taken "
       "over"},
      {"own, the group may write", 0770, false,
       "it exists as a directory that other users can write to (mode 0770), which is not taken "
       "over"},
      {"own, others may write", 0703, false,
       "it exists as a directory that other users can write to (mode 0703), which is not taken "
       "over"},
      {"own, sticky and everyone may write", 01777, false,
       "it exists as a directory that other users can write to (mode 1777), which is not taken "
       "over"},
      {"another user's", 0700, true,
       "it exists as a directory owned by another user (uid 65534), which is not taken over"},
      {"another user's, everyone may write", 0777, true,
       "it exists as a directory owned by another user (uid 65534), which is not taken over"},
  };
  const bool root = ::geteuid() == 0;
  bool skipped = false;
  testkit::ScratchDirectory temp;
  for (const Planted& c : cases) {
    if (c.other_owner && !root) {
      skipped = true;
      continue;
    }
    const std::filesystem::path path = temp.path() / c.what;
    ASSERT_TRUE(std::filesystem::create_directory(path)) << c.what;
    std::ofstream(path / "mossgate.toml") << "planted";
    if (c.other_owner) {
      ASSERT_EQ(::chown(path.c_str(), other_user, other_user), 0) << c.what;
    }
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0) << c.what;

    const auto made = make_own_directory(path);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(made.has_value()) << c.what << ": " << made.error().message();
    } else {
      ASSERT_FALSE(made.has_value()) << c.what;
      EXPECT_EQ(made.error().message(), "create directory " + quoted_path(path) + ": " + c.refusal);
    }
    // Taken or not, the directory is as it was.
    EXPECT_EQ(mode_of(path), c.mode) << c.what;
    EXPECT_EQ(testkit::read_file(path / "mossgate.toml"), "planted") << c.what;
  }
  if (skipped) GTEST_SKIP() << "only root can give a directory to another user";
}

// Removes the umask for the scope, so that a directory is made with every mode bit.
class NoUmask {
 public:
  NoUmask() : previous_(::umask(0)) {}
  NoUmask(const NoUmask&) = delete;
  NoUmask& operator=(const NoUmask&) = delete;
  ~NoUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(MakeOwnDirectory, TakesWhatItMadeWhateverTheUmaskAndHoldsNoAncestorToIt) {
  testkit::ScratchDirectory temp;
  const std::filesystem::path open_to_all = temp.path() / "open";
  const std::filesystem::path made_now = open_to_all / "made" / "now";
  {
    const NoUmask no_umask;
    const auto made = make_own_directory(made_now);
    ASSERT_TRUE(made.has_value()) << made.error().message();
  }
  // Both made with every write bit, the ancestor as well: neither was there before the call.
  EXPECT_EQ(mode_of(made_now), 0777);
  EXPECT_EQ(mode_of(open_to_all), 0777);

  // An existing directory of this user's alone below one that everyone may write to, as the
  // temporary directory is: only the directory itself is held to the rule.
  ASSERT_EQ(::chmod(made_now.c_str(), 0700), 0);
  const auto again = make_own_directory(made_now);
  EXPECT_TRUE(again.has_value()) << again.error().message();
}

}  // namespace
}  // namespace review
