// Thread names: shortened for the system without splitting a character, and actually given to
// the thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "system/threads.hpp"

namespace {

using harness::internal::shorten_thread_name;

// Limits are in bytes. For the "caf" rows the two-byte é ends at byte 5, so a limit of 4 drops it
// whole. A name also ends at its first NUL, even when the limit has room for more, and SIZE_MAX
// stands for no limit.
TEST(ShortenThreadName, KeepsWhatFitsAndCutsOnCharacterBoundaries) {
  struct Case {
    std::string_view name;
    std::size_t limit;
    std::string_view expected;
  };
  const Case cases[] = {
      {"review_prints_prompt_and_exits_zero", 15, "review_prints_p"},
      {"review_json_carries_schema_version_findings_and_agent_prompt", 15, "review_json_car"},
      {"short", 15, "short"},
      {"fifteen_bytes_x", 15, "fifteen_bytes_x"},
      {"caf\xc3\xa9_au_lait_noir", 4, "caf"},
      {"caf\xc3\xa9_au_lait_noir", 5, "caf\xc3\xa9"},
      {std::string_view("before\0after", 12), 15, "before"},
      {"", 15, ""},
      {"any_length_at_all_is_kept_here", SIZE_MAX, "any_length_at_all_is_kept_here"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shorten_thread_name(c.name, c.limit), c.expected) << c.name;
  }
}

TEST(SetCurrentThreadName, TheSystemReportsTheShortenedName) {
  const std::string name = "a_test_name_that_is_longer_than_fifteen_bytes";
  std::optional<std::string> seen;
  // The name is set and read on a thread of its own, so the thread that runs the tests keeps its
  // name.
  std::thread worker([&] {
    harness::internal::set_current_thread_name(name);
    seen = harness::internal::current_thread_name();
  });
  // The join must come before seen is read: it ends the worker's write to it, which no lock
  // guards.
  worker.join();
  ASSERT_TRUE(seen.has_value()) << "the system reports no thread name";
  EXPECT_EQ(*seen, shorten_thread_name(name, harness::internal::thread_name_limit()));
  // Literal results back up the comparison above, which takes its expected value from
  // shorten_thread_name itself. Only two kinds of system are accepted: one with a limit of 15
  // bytes and one without a limit.
  if (harness::internal::thread_name_limit() == 15) {
    EXPECT_EQ(*seen, "a_test_name_tha");
  } else {
    EXPECT_EQ(harness::internal::thread_name_limit(), SIZE_MAX);
    EXPECT_EQ(*seen, name);
  }
}

}  // namespace
