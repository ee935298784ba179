// The write loop of every file the program writes: partial writes followed by the rest, a write
// that takes nothing a failure, a writer's error passed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/write_all.hpp"

namespace {

// A writer that takes at most `step` bytes per call and records what it was given.
struct ChunkedWriter {
  std::size_t step;
  std::string written;
  int calls = 0;
  std::expected<std::size_t, base::Error> operator()(std::string_view rest) {
    ++calls;
    const std::size_t n = std::min(step, rest.size());
    written.append(rest.substr(0, n));
    return n;
  }
};

TEST(WriteAll, FollowsAPartialWriteWithTheRest) {
  ChunkedWriter writer{3, {}};
  const auto done = base::write_all("0123456789", std::ref(writer), "write 'f'");
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(writer.written, "0123456789");
  EXPECT_EQ(writer.calls, 4);
}

TEST(WriteAll, AWriteThatTakesNothingIsAFailure) {
  int calls = 0;
  const auto done = base::write_all(
      "abc",
      [&](std::string_view) -> std::expected<std::size_t, base::Error> {
        ++calls;
        return calls == 1 ? 2 : 0;
      },
      "write 'f'");
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message(), "write 'f': the system wrote no bytes");
  EXPECT_EQ(calls, 2);
}

TEST(WriteAll, PassesOnTheWritersError) {
  const auto done = base::write_all(
      "abc",
      [](std::string_view) -> std::expected<std::size_t, base::Error> {
        return std::unexpected(base::Error{"write 'f'", "No space left on device", 28});
      },
      "write 'f'");
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message(), "write 'f': No space left on device");
}

TEST(WriteAll, NothingToWriteCallsNothing) {
  ChunkedWriter writer{3, {}};
  EXPECT_TRUE(base::write_all("", std::ref(writer), "write 'f'").has_value());
  EXPECT_EQ(writer.calls, 0);
}

}  // namespace
