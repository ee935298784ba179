// The scratch root on POSIX, where its name in the shared temporary directory can be known in
// advance: a directory that another user made there first, or that others can write to, is not
// taken over; one of this user's alone is.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_directory.hpp"
#include "support/os/directories.hpp"
#include "support/steps/scratch_root.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {
namespace {

TEST(ScratchRootPosix, TakesOverADirectoryAtItsNameOnlyWhenItIsThisUsersAlone) {
  struct Case {
    const char* what;
    mode_t mode;
    bool other_owner;     // chowned to nobody (65534), which only root can do
    const char* refusal;  // nullptr: taken over
  };
  const Case cases[] = {
      {"own, owner only", 0700, false, nullptr},
      {"own, everyone may write", 0777, false,
       "it exists as a directory that other users can write to (mode 0777), which is not taken "
       "over"},
      {"another user's", 0755, true,
       "it exists as a directory owned by another user (uid 65534), which is not taken over"},
  };
  const bool root = ::geteuid() == 0;
  bool skipped = false;
  for (const Case& c : cases) {
    if (c.other_owner && !root) {
      skipped = true;
      continue;
    }
    testkit::ScratchDirectory temp;
    const ScratchSources sources{
        [] { return std::uint32_t{42}; }, [] { return std::expected<U128, base::Error>(900); },
        [&] { return std::expected<std::filesystem::path, base::Error>(temp.path()); },
        &make_own_directory, nullptr};
    const std::filesystem::path taken = temp.path() / "mg-review-int-42-900";
    std::filesystem::create_directory(taken);
    std::ofstream(taken / "left-over") << "kept";
    if (c.other_owner) {
      ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0) << c.what;
    }
    ASSERT_EQ(::chmod(taken.c_str(), c.mode), 0) << c.what;

    const auto root_path = make_scratch_root_from(sources);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(root_path.has_value()) << c.what << ": " << root_path.error().message();
      EXPECT_EQ(*root_path, taken) << c.what;
    } else {
      ASSERT_FALSE(root_path.has_value()) << c.what << ": " << path_to_utf8(*root_path);
      EXPECT_EQ(root_path.error().message(),
                "create directory " + quoted_path(taken) + ": " + c.refusal);
    }
    EXPECT_TRUE(std::filesystem::exists(taken / "left-over")) << c.what;
  }
  if (skipped) GTEST_SKIP() << "only root can give a directory to another user";
}

}  // namespace
}  // namespace review
