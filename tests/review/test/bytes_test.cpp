// The capture buffer: appending, room for reads, growth and moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/process/bytes.hpp"

namespace review {
namespace {

// Exercises the two ways to fill the buffer: append, and spare followed by commit, where the
// caller writes into the returned room and commit counts the bytes in.
TEST(Bytes, StartsEmptyWithoutMemory) {
  const Bytes bytes;
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(bytes.view(), "");
  EXPECT_EQ(bytes.capacity(), 0u);
}

TEST(Bytes, SpareAndCommitAppendInPlace) {
  Bytes bytes;
  auto room = bytes.spare(5);
  ASSERT_GE(room.size(), 5u);
  std::memcpy(room.data(), "hello", 5);
  bytes.commit(5);
  // The room is asked for again because it must now begin after the five committed bytes.
  room = bytes.spare(6);
  ASSERT_GE(room.size(), 6u);
  std::memcpy(room.data(), " world", 6);
  bytes.commit(6);
  EXPECT_EQ(bytes.view(), "hello world");
  EXPECT_TRUE(bytes == "hello world");
}

TEST(Bytes, GrowsGeometricallyAndKeepsEveryByte) {
  Bytes bytes;
  std::string expected;
  std::size_t reallocations = 0;
  std::size_t capacity = 0;
  for (int i = 0; i < 4000; ++i) {
    // Neighbouring pieces differ in their letter, so a lost or misplaced piece shows in the final
    // comparison.
    const std::string piece(1000, static_cast<char>('a' + i % 26));
    bytes.append(piece);
    expected += piece;
    // A changed capacity counts as a reallocation, the first allocation included.
    if (bytes.capacity() != capacity) {
      ++reallocations;
      capacity = bytes.capacity();
    }
  }
  EXPECT_EQ(bytes.view(), expected);
  // 4 MB in from 64 KiB by doubling is 7 steps; a linear growth would take hundreds.
  EXPECT_LE(reallocations, 8u);
  // For 4,000,000 bytes the bound is 8,065,536; doubling from 65,536 reaches 4,194,304.
  EXPECT_LE(bytes.capacity(), 2 * expected.size() + 64 * 1024);
}

TEST(Bytes, CommitNeverGoesPastTheRoom) {
  Bytes bytes;
  const auto room = bytes.spare(1);
  // Claims 100 bytes more than were offered; the size has to stop at the capacity.
  bytes.commit(room.size() + 100);
  EXPECT_EQ(bytes.size(), bytes.capacity());
}

TEST(Bytes, MovesLeaveTheSourceEmpty) {
  Bytes a("some bytes");
  Bytes b(std::move(a));
  EXPECT_EQ(b.view(), "some bytes");
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  Bytes c;
  c = std::move(b);
  EXPECT_EQ(c.view(), "some bytes");
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b.capacity(), 0u);
}

}  // namespace
}  // namespace review
