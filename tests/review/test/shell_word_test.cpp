// POSIX shell quoting, on every platform: the form each word takes. The POSIX build also hands
// the words to a real shell (shell_word_posix_test.cpp).
#include <gtest/gtest.h>

#include "support/text/shell_word.hpp"

namespace review {
namespace {

using namespace std::string_view_literals;

// Compares the quoting of single words with a table of exact expected results. A word stays bare,
// goes into single quotes, or takes the $'...' form when it holds control characters or bytes that
// are not UTF-8. One loop runs the whole table and reports a mismatch by the row's label.
struct WordCase {
  const char* what;
  std::string_view word;
  std::string_view quoted;
};

// Control bytes without a short escape are written with three octal digits, so a digit that
// follows stays apart: byte 1 and then 7 become \0017, read back as \001 and 7.
const WordCase word_cases[] = {
    {"plain word", "review"sv, "review"sv},
    {"option", "--json"sv, "--json"sv},
    {"absolute path", "/tmp/mg-review-int-42-900"sv, "/tmp/mg-review-int-42-900"sv},
    {"the other plain characters", "a_b@c%d+e=f:g,h.i"sv, "a_b@c%d+e=f:g,h.i"sv},
    {"empty", ""sv, "''"sv},
    {"blank", "two words"sv, "'two words'"sv},
    {"shell characters", "$HOME;`ls`|&*?[]{}<>()#~!"sv, "'$HOME;`ls`|&*?[]{}<>()#~!'"sv},
    {"double quote and backslash", "say \"hi\" \\"sv, "'say \"hi\" \\'"sv},
    {"single quote", "it's"sv, "'it'\\''s'"sv},
    {"UTF-8", "/tmp/\xC3\xBC" "ber"sv, "'/tmp/\xC3\xBC" "ber'"sv},
    {"line feed and tab", "a\nb\tc"sv, "$'a\\nb\\tc'"sv},
    {"escape sequence", "\x1b[31m"sv, "$'\\033[31m'"sv},
    {"control before a digit", "\x01" "7"sv, "$'\\0017'"sv},
    {"carriage return and delete", "\r\x7f"sv, "$'\\015\\177'"sv},
    {"quote and backslash with a control", "'\\\x07"sv, "$'\\'\\\\\\007'"sv},
    {"C1 control", "\xC2\x9B"sv, "$'\\302\\233'"sv},
    {"byte that is not UTF-8", "a\xFF"sv, "$'a\\377'"sv},
    {"UTF-8 beside a control", "\xC3\xBC\n"sv, "$'\xC3\xBC\\n'"sv},
};

TEST(PosixShellWord, QuotesAsLittleAsTheWordNeeds) {
  for (const WordCase& c : word_cases) {
    EXPECT_EQ(posix_shell_word(c.word), c.quoted) << c.what;
  }
}

}  // namespace
}  // namespace review
