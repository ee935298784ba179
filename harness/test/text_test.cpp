// Quoting of arbitrary bytes for messages, and cutting UTF-8 text on a character boundary.
#include <gtest/gtest.h>

#include "text.hpp"

namespace {

using harness::internal::quote_text;
using harness::internal::utf8_prefix;

// The input is a string_view with its own length, so that a row can hold a NUL byte: the length 8
// keeps "byte" after the NUL, where a plain literal would end at "nul".
struct QuoteCase {
  std::string_view input;
  char quote;
  std::string_view expected;
};

TEST(QuoteText, EscapesWhatWouldBreakTheLineOrTheEncoding) {
  // In a raw string \x1b is four visible characters, which is the escaped form expected. The "caf"
  // row uses an ordinary literal instead, since well-formed UTF-8 must come through as its own
  // bytes. Of the two quote characters only the enclosing one is escaped. In an ill-formed
  // sequence each byte is escaped by itself, so the overlong pair gives \xc0\xaf.
  const QuoteCase cases[] = {
      {"", '"', R"("")"},
      {"plain text", '"', R"("plain text")"},
      {"say \"hi\"", '"', R"("say \"hi\"")"},
      {"it's", '\'', R"('it\'s')"},
      {"it's \"fine\"", '"', R"("it's \"fine\"")"},
      {"back\\slash", '"', R"("back\\slash")"},
      {"line\nbreak\r\ttab", '"', R"("line\nbreak\r\ttab")"},
      {std::string_view("nul\0byte", 8), '"', R"("nul\x00byte")"},
      {"\x1b[31m\x7f", '"', R"("\x1b[31m\x7f")"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", '"',
       "\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80\""},
      {"bad \xff byte", '"', R"("bad \xff byte")"},
      {"truncated \xe2\x80", '"', R"("truncated \xe2\x80")"},
      {"overlong \xc0\xaf", '"', R"("overlong \xc0\xaf")"},
      {"surrogate \xed\xa0\x80", '"', R"("surrogate \xed\xa0\x80")"},
      {"above max \xf4\x90\x80\x80", '"', R"("above max \xf4\x90\x80\x80")"},
      {"lone continuation \x80", '"', R"("lone continuation \x80")"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(quote_text(c.input, c.quote), c.expected) << "input: " << c.input;
  }
}

struct PrefixCase {
  std::string_view input;
  std::size_t max;
  std::string_view expected;
};

// The limit counts bytes, not characters. In "a\xe2\x80\x94z" the dash takes bytes 2 to 4, so
// limits 2 and 3 both fall back to "a", and 4 is the first to keep it. Two four-byte characters
// under a limit of 7 leave just the first.
TEST(Utf8Prefix, NeverEndsInsideACharacter) {
  const PrefixCase cases[] = {
      {"short", 15, "short"},
      {"exactly_fifteen", 15, "exactly_fifteen"},
      {"sixteen_bytes_xx", 15, "sixteen_bytes_x"},
      {"", 0, ""},
      {"abc", 0, ""},
      {"ab\xc3\xa9", 3, "ab"},          // é would be cut after its first byte
      {"ab\xc3\xa9", 4, "ab\xc3\xa9"},  // fits whole
      {"a\xe2\x80\x94z", 2, "a"},
      {"a\xe2\x80\x94z", 3, "a"},
      {"a\xe2\x80\x94z", 4, "a\xe2\x80\x94"},
      {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 7, "\xf0\x9f\x98\x80"},
  };
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(utf8_prefix(c.input, c.max), c.expected) << c.input << " / " << c.max;
  }
}

}  // namespace
