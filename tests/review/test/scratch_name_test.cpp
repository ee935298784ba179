// The scratch root's name and the guard that hands out each clock count once.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include "start_line.hpp"
#include "support/steps/scratch_name.hpp"

namespace review {
namespace {

// Checks how a process id and a clock count become a directory name, how a 128-bit count is
// written in decimal, and how a guard turns repeated or earlier clock readings into fresh counts.
// Results of the guard are compared as decimal text, so those tests also lean on the conversion. A
// guard carries state from claim to claim, so the order of the claims within a test matters.
TEST(ScratchName, IsPrefixPidDashNanos) {
  EXPECT_EQ(scratch_dir_name(42, 900), "mg-review-int-42-900");
  EXPECT_EQ(scratch_dir_name(0, 0), "mg-review-int-0-0");
  EXPECT_EQ(scratch_dir_name(std::numeric_limits<std::uint32_t>::max(), 1'700'000'000'123'456'789),
            "mg-review-int-4294967295-1700000000123456789");
}

TEST(ToDecimal, PlainDigitsAcrossTheWholeRange) {
  EXPECT_EQ(to_decimal(0), "0");
  EXPECT_EQ(to_decimal(7), "7");
  EXPECT_EQ(to_decimal(10), "10");
  EXPECT_EQ(to_decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // One past the 64-bit maximum: a conversion that narrowed to 64 bits would print 0 here.
  EXPECT_EQ(to_decimal(U128{1} << 64), "18446744073709551616");
  EXPECT_EQ(to_decimal(~U128{0}), "340282366920938463463374607431768211455");
}

TEST(UniqueNanos, MovesRepeatedAndEarlierReadingsOn) {
  UniqueNanos unique(1);
  EXPECT_EQ(to_decimal(unique.claim(900)), "900");
  EXPECT_EQ(to_decimal(unique.claim(900)), "901");
  // A reading behind the last count is treated like a repeat: 500 after 901 gives 902.
  EXPECT_EQ(to_decimal(unique.claim(500)), "902");
  EXPECT_EQ(to_decimal(unique.claim(2000)), "2000");
  EXPECT_EQ(to_decimal(unique.claim(2000)), "2001");
}

TEST(UniqueNanos, HandsOutTheEpochItself) {
  UniqueNanos unique(1);
  // Zero is a count like the others, so a first claim of 0 must not be moved on to 1.
  EXPECT_EQ(to_decimal(unique.claim(0)), "0");
  EXPECT_EQ(to_decimal(unique.claim(0)), "1");
}

TEST(UniqueNanos, StaysOnTheClockGrid) {
  UniqueNanos unique(100);
  EXPECT_EQ(to_decimal(unique.claim(900)), "900");
  // With a step of 100 a repeat moves a whole step, from 900 to 1000, and the earlier 800 then
  // gives 1100.
  EXPECT_EQ(to_decimal(unique.claim(900)), "1000");
  EXPECT_EQ(to_decimal(unique.claim(800)), "1100");
  EXPECT_EQ(to_decimal(unique.claim(5000)), "5000");
}

TEST(UniqueNanos, NeverRepeatsAcrossThreads) {
  UniqueNanos unique(1);
  constexpr int threads = 8;
  constexpr int claims = 2000;
  std::vector<std::vector<U128>> got(threads);
  testkit::StartLine start(threads);
  std::vector<std::jthread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each worker appends to its own vector, and the outer one was sized beforehand, so the
      // results need no lock.
      for (int i = 0; i < claims; ++i) got[static_cast<std::size_t>(t)].push_back(unique.claim(42));
    });
  }
  // Destroying the jthreads joins them, so every claim is in place before the vectors are read.
  workers.clear();
  std::vector<U128> all;
  for (const auto& some : got) all.insert(all.end(), some.begin(), some.end());
  std::ranges::sort(all);
  EXPECT_EQ(std::ranges::adjacent_find(all), all.end());
  EXPECT_EQ(to_decimal(all.front()), "42");
  // 8 * 2000 claims of 42 must end at 42 + 16000 - 1 = 16041; with no duplicates, that leaves no
  // gap either.
  EXPECT_EQ(to_decimal(all.back()), to_decimal(42 + threads * claims - 1));
}

}  // namespace
}  // namespace review
