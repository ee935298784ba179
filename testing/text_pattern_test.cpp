// The tests' text patterns: what a pattern matches, where a search finds it, replacing, escaping,
// and the patterns that are refused.
#include "text_pattern.hpp"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string>

namespace {

// Runs tables of patterns through whole matching, searching, replacing and escaping. Each row goes
// to both matches and search, which pins down where the two differ: "a{2}" is found in "aaa" but
// does not match all of it. The later tests check how replacing moves on after a match, that an
// escaped literal matches itself, and that a malformed pattern reports a failure instead of
// passing for one that found nothing.
struct Row {
  const char* pattern;
  const char* text;
  bool whole;   // the whole text matches
  bool found;   // some part of it does
};

TEST(TextPattern, MatchesAndSearchesAsARegularExpressionWould) {
  // In "a*ab" against "aaab", a* first takes three characters and then gives one back so that "ab"
  // fits. In "[]]" the first ']' closes an empty class, which no character can match. In "(a*)*b"
  // the group could repeat on nothing for ever; an empty repetition ends it.
  const Row rows[] = {
      {"abc", "abc", true, true},
      {"abc", "xabcx", false, true},
      {"abc", "ab", false, false},
      {"", "", true, true},
      {"", "x", false, true},
      // Escapes, and the time of a report line.
      {"a\\.b", "a.b", true, true},
      {"a\\.b", "axb", false, false},
      {"a.b", "axb", true, true},
      {"ok \\([0-9]+\\.[0-9]{3}s\\)\n", "ok (12.345s)\n", true, true},
      {"ok \\([0-9]+\\.[0-9]{3}s\\)\n", "ok (12.3456s)\n", false, false},
      {"ok \\([0-9]+\\.[0-9]{3}s\\)\n", "ok (.345s)\n", false, false},
      {"took [0-9]+\\.[0-9]{6}s, ", "test x took 0.250001s, past", false, true},
      {"\\| [0-9]+\\.[0-9]{2}s\n", "| 3.14s\n", true, true},
      // Classes, ranges, negation.
      {"[a-c]+", "abcab", true, true},
      {"[a-c]+", "abd", false, true},
      {"[^\n]+:\n", "path/to/file.cpp:12:\n", true, true},
      {"[^\n]+:\n", "one\ntwo:\n", false, true},
      {"x[^\n]+y", "x\ny", false, false},
      {"[.]", "a", false, false},
      {"[]]", "]", false, false},
      {"[a\\-z]", "-", true, true},
      // Quantifiers, greedy and backtracking.
      {"a*ab", "aaab", true, true},
      {"a+b", "b", false, false},
      {"a?b", "b", true, true},
      {"a{2}", "aaa", false, true},
      {"a{2}", "a", false, false},
      {"a{2,}", "aaaa", true, true},
      {"a{1,2}b", "aaab", false, true},
      {".*x", "abxcx", true, true},
      // Groups, and a group that may be there or not.
      {"(ab)+", "ababab", true, true},
      {"(ab)+c", "ababac", false, false},
      {"done\n(\n)?next", "done\nnext", true, true},
      {"done\n(\n)?next", "done\n\nnext", true, true},
      {"done\n(\n)?next", "done\n\n\nnext", false, false},
      {"(a*)*b", "aab", true, true},
      // No alternation: '|' stands for itself.
      {"a|b", "a|b", true, true},
      {"a|b", "a", false, false},
      // An anchor at the start.
      {"^test", "test x", false, true},
      {"^test", "a test", false, false},
  };
  for (const Row& row : rows) {
    // The text comes first in the call, though the pattern comes first in the row.
    EXPECT_EQ(testkit::matches(row.text, row.pattern), row.whole)
        << "pattern \"" << row.pattern << "\" against \"" << row.text << "\"";
    EXPECT_EQ(testkit::search(row.text, row.pattern), row.found)
        << "pattern \"" << row.pattern << "\" in \"" << row.text << "\"";
  }
}

TEST(TextPattern, ReplacesEveryMatchLeftmostFirst) {
  EXPECT_EQ(testkit::replace_all("a | 1.25s\nb | 10.00s\nc | 1.5s\n",
                                   "\\| [0-9]+\\.[0-9]{2}s\n", "| Ts\n"),
            "a | Ts\nb | Ts\nc | 1.5s\n");
  // Greedy: one match takes all three characters, so one "b" comes out, not three.
  EXPECT_EQ(testkit::replace_all("aaa", "a+", "b"), "b");
  EXPECT_EQ(testkit::replace_all("abc", "x", "y"), "abc");
  // x* matches nothing before a, before b and at the end; each empty match adds a "-" and the next
  // character is kept, so the replacing still moves on.
  EXPECT_EQ(testkit::replace_all("ab", "x*", "-"), "-a-b-");
}

TEST(TextPattern, AnEscapedLiteralMatchesItselfOnly) {
  for (const std::string literal : {"0.500000", "a(b)c", "[x]{1}", "\\.*+?^$|"}) {
    const std::string pattern = testkit::escaped(literal);
    EXPECT_TRUE(testkit::matches(literal, pattern)) << pattern;
  }
  // Unescaped, the '.' would accept the x.
  EXPECT_FALSE(testkit::matches("0x500000", testkit::escaped("0.500000")));
}

TEST(TextPattern, AMalformedPatternFailsTheTest) {
  for (const char* pattern : {"(a", "a)", "[ab", "*a", "a{", "a{2,1}", "a{x}", "\\", "[z-a]"}) {
    SCOPED_TRACE(pattern);
    // Exactly one failure may occur: the parser keeps only its first error, and search must return
    // false, or the inner EXPECT_FALSE would add a second.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(testkit::search("a", pattern)), "the pattern has");
  }
}

}  // namespace
