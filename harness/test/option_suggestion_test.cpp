// The "did you mean" of an unknown option: the edit distance, and which known option is named for
// what was typed, or none when nothing is near.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "options/option_suggestion.hpp"
#include "options/option_table.hpp"

namespace {

using harness::internal::edit_distance;
using harness::internal::suggested_option;

TEST(EditDistance, CountsInsertionsDeletionsSubstitutionsAndSwaps) {
  struct Case {
    std::string_view a;
    std::string_view b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"", "", 0},
      {"same", "same", 0},
      {"abc", "", 3},
      {"", "abc", 3},
      {"kitten", "sitting", 3},
      {"flaw", "lawn", 2},
      {"ab", "ba", 1},                              // one swap, not two substitutions
      {"--tset-threads", "--test-threads", 1},
      {"--test-thread", "--test-threads", 1},       // one insertion
      {"--test-threadss", "--test-threads", 1},     // one deletion
      {"--test_threads", "--test-threads", 1},      // one substitution
      // The optimal-string-alignment form edits no part of the text twice: a swap and then an
      // insertion between the swapped letters count as three, not two.
      {"ca", "abc", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(SuggestedOption, NamesTheKnownOptionNearestToWhatWasTyped) {
  struct Case {
    std::string given;
    std::optional<std::string_view> meant;
  };
  const Case cases[] = {
      // Near in spelling, by at most a third of the known spelling's letters.
      {"--test-thread", "--test-threads"},
      {"--test-threadss", "--test-threads"},
      {"--test_threads", "--test-threads"},
      {"--tset-threads", "--test-threads"},
      {"--tets-thraeds", "--test-threads"},
      {"--jsno", "--json"},
      {"--lsit", "--list"},
      {"--hepl", "--help"},
      {"-help", "--help"},
      {"--colour", "--color"},
      {"--no-capture", "--nocapture"},
      {"--show_output", "--show-output"},
      {"--include-ignore", "--include-ignored"},
      {"--ignore", "--ignored"},
      {"--fail-slwo", "--fail-slow"},
      // ASCII case does not count.
      {"--TEST-THREADS", "--test-threads"},
      {"--Exact", "--exact"},
      {"-Q", "-q"},
      // A known long option with more after it.
      {"--quiet-mode", "--quiet"},
      {"--listall", "--list"},
      // The start of exactly one long option.
      {"--incl", "--include-ignored"},
      {"--dur", "--durations"},
      // Nothing near: too far in spelling, a start that several options share, one letter.
      {"--bogus", std::nullopt},
      {"--frobnicate", std::nullopt},
      {"--threads", std::nullopt},
      {"--sh", std::nullopt},
      {"--s", std::nullopt},
      {"-x", std::nullopt},
      {"-qh", std::nullopt},
      {"-q=1", std::nullopt},
      {"--", std::nullopt},
      {"--" + std::string(100000, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(suggested_option(c.given), c.meant) << c.given.substr(0, 40);
  }
}

// Every option is its own nearest spelling, so a suggestion is always one that parses.
TEST(SuggestedOption, EveryKnownSpellingSuggestsItself) {
  for (const harness::internal::OptionRow& row : harness::internal::option_rows()) {
    EXPECT_EQ(suggested_option(row.long_name), row.long_name);
    if (!row.short_name.empty()) {
      EXPECT_EQ(suggested_option(row.short_name), row.short_name);
    }
  }
}

}  // namespace
