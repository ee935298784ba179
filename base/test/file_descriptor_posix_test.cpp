// The descriptor owner: it closes what it owns exactly once, gives it up on release, and reports
// a close that the system refused.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "base/eintr.hpp"
#include "base/file_descriptor.hpp"

namespace base {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesWhatItOwnsOnceAndMovesOwnership) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor owner(raw);
    FileDescriptor moved(std::move(owner));
    EXPECT_FALSE(owner);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  FileDescriptor released(raw);
  EXPECT_EQ(released.release(), raw);
  EXPECT_FALSE(released);
  EXPECT_TRUE(is_open(raw));
  ::close(raw);
}

TEST(FileDescriptor, CloseReportsWhatTheSystemSays) {
  FileDescriptor owner(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(owner);
  const int raw = owner.get();
  EXPECT_TRUE(owner.close("close the null device").has_value());
  EXPECT_FALSE(owner);
  EXPECT_FALSE(is_open(raw));
  EXPECT_TRUE(owner.close("close nothing").has_value());

  // A descriptor that is not open: the system refuses, and the error says what and why.
  FileDescriptor stale(raw);
  const auto closed = stale.close("close the report");
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().operation, "close the report");
  EXPECT_EQ(closed.error().code, EBADF);
  EXPECT_EQ(closed.error().message(), "close the report: " + closed.error().description);
  EXPECT_FALSE(stale);
}

TEST(RetryOnEintr, CallsAgainOnlyOnEintr) {
  int calls = 0;
  const int result = retry_on_eintr([&] {
    ++calls;
    if (calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, 3);

  calls = 0;
  const long failed = retry_on_eintr([&] {
    ++calls;
    errno = EBADF;
    return -1L;
  });
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace base
