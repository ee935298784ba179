// The escape forms: one line of valid UTF-8 whatever the bytes, nothing a terminal would act on,
// and each form's parameters changing only what they name.
#include <gtest/gtest.h>

#include <string>

#include "base/escape.hpp"

namespace base {
namespace {

using namespace std::string_view_literals;

// The views point at string literals, which outlive the table. An input with an embedded NUL needs
// the sv suffix, since a view built from a plain char pointer would end at that NUL.
struct QuoteCase {
  std::string_view input;
  char quote;
  std::string_view expected;
};

// Just the quote passed in is escaped: with '"' the apostrophe in "it's" stays, with '\'' it gains
// a backslash. An ill-formed sequence is escaped byte by byte, so the cut-off E2 80 becomes
// \xe2\x80, while the well-formed C2 9B passes through although it encodes a C1 control.
TEST(QuoteText, EscapesWhatWouldBreakTheLineOrTheEncoding) {
  const QuoteCase cases[] = {
      {"", '"', R"("")"},
      {"plain text", '"', R"("plain text")"},
      {"say \"hi\"", '"', R"("say \"hi\"")"},
      {"it's", '\'', R"('it\'s')"},
      {"it's \"fine\"", '"', R"("it's \"fine\"")"},
      {"back\\slash", '"', R"("back\\slash")"},
      {"line\nbreak\r\ttab", '"', R"("line\nbreak\r\ttab")"},
      {"nul\0byte"sv, '"', R"("nul\x00byte")"},
      {"\x1b[31m\x7f", '"', R"("\x1b[31m\x7f")"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", '"',
       "\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80\""},
      {"C1 \xc2\x9b stays", '"', "\"C1 \xc2\x9b stays\""},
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

// Shared by the tables of the three forms below that take no quote character.
struct Case {
  std::string_view bytes;
  std::string_view escaped;
};

// Backslashes are not doubled here, so the result is for display and cannot be decoded back: a
// line feed and the two characters \n in the input come out alike.
TEST(EscapeControls, EscapesControlsAndIllFormedBytesOnly) {
  const Case cases[] = {
      {"", ""},
      {"/tmp/plain path", "/tmp/plain path"},
      {"it's", "it's"},
      {"back\\slash", "back\\slash"},
      {"say \"hi\"", "say \"hi\""},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
      {"nul\0del\x7f"sv, "nul\\x00del\\x7f"},
      {"d\xC3\xBCr \xE6\x97\xA5 \xF0\x9F\x99\x82", "d\xC3\xBCr \xE6\x97\xA5 \xF0\x9F\x99\x82"},
      {"bad \xFF byte", "bad \\xff byte"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
      {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_controls(c.bytes), c.escaped) << c.escaped;
}

std::string c_escaped(std::string_view bytes, const CEscapes& form) {
  std::string out;
  append_c_escaped(out, bytes, form);
  return out;
}

// Text shown over several lines (a tool's output in a transcript): line feeds and tabs stay, and
// the C1 controls are escaped too.
TEST(CEscapes, KeepingLinesAndEscapingC1) {
  const CEscapes shown{.keep_line_feed_and_tab = true, .escape_c1 = true};
  // "\xC2\x9B" "31m" is two literals because a hex escape takes in every hex digit after it, and
  // would swallow the 31. U+00A0, just past the C1 range, must stay.
  const Case cases[] = {
      {"Tag placement review", "Tag placement review"},
      {"a\tb\nc\n", "a\tb\nc\n"},
      {"line\r\n", "line\\r\n"},
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
      {"a\0b"sv, "a\\x00b"},
      {"\a\b\f\v\x1f\x7f", "\\x07\\x08\\x0c\\x0b\\x1f\\x7f"},
      {"\xC2\x9B" "31m", "\\u009b31m"},
      {"\xC2\x85\xC2\x80", "\\u0085\\u0080"},
      {"\xC2\xA0", "\xC2\xA0"},
      {"\xE2\x80\x94\xEF\xBF\xBD", "\xE2\x80\x94\xEF\xBF\xBD"},
      {"src\\auth.rs", "src\\auth.rs"},
      {"bad \xFF byte", "bad \\xff byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(c_escaped(c.bytes, shown), c.escaped) << c.escaped;
}

TEST(CEscapes, NoControlButLineFeedAndTabIsLeft) {
  // In the ascending run no lead is followed by a continuation byte, so every byte from 80 up is
  // ill-formed there. The well-formed input beyond ASCII is the C2 80 to C2 BF pairs added next.
  std::string every_byte;
  for (int b = 0; b < 0x100; ++b) every_byte += static_cast<char>(b);
  for (int b = 0x80; b < 0xC0; ++b) {
    every_byte += '\xC2';
    every_byte += static_cast<char>(b);
  }
  const std::string shown =
      c_escaped(every_byte, CEscapes{.keep_line_feed_and_tab = true, .escape_c1 = true});
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    EXPECT_TRUE(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F)) << "at " << i;
    // A raw C1 control passes the check above, as both its bytes are 80 or more, so the byte after
    // C2 is checked too. Were C2 last, shown[i + 1] would read the string's terminating NUL and
    // fail the expectation.
    if (byte == 0xC2) {
      EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0) << "at " << i;
    }
  }
}

std::string json_string(std::string_view bytes, const JsonEscapes& form = {}) {
  std::string out;
  append_json_string(out, bytes, form);
  return out;
}

// JSON has no \x escape, so an ill-formed FF becomes a doubled backslash and xff, which a reader
// decodes to the four characters \xff.
TEST(JsonString, ALiteralThatAStrictReaderTakes) {
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {"\x1b[0m\x7f"sv, R"("\u001b[0m\u007f")"},
      {"nul\0"sv, R"("nul\u0000")"},
      {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},
      {"C1 \xc2\x85", "\"C1 \xc2\x85\""},
      {"bad \xff", R"("bad \\xff")"},
      {"cut \xe2\x80", R"("cut \\xe2\\x80")"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_string(c.bytes), c.escaped) << c.escaped;
}

TEST(JsonString, EscapingC1ChangesOnlyTheC1Controls) {
  const JsonEscapes c1{.escape_c1 = true};
  EXPECT_EQ(json_string("C1 \xc2\x85\xc2\x9f!", c1), R"("C1 \u0085\u009f!")");
  EXPECT_EQ(json_string("nbsp \xc2\xa0", c1), "\"nbsp \xc2\xa0\"");
  // Compares the two forms with each other: a quote, a C0 control and an ill-formed byte must not
  // depend on the option.
  EXPECT_EQ(json_string("\"\x01\xff", c1), json_string("\"\x01\xff"));
}

// Leading zeros are kept, so each byte takes exactly two digits; temporary_file_name relies on
// that width for names of one length. All three calls add to the same string, which shows that
// they append.
TEST(HexEscape, TwoLowerCaseDigits) {
  std::string out;
  append_hex_escape(out, 0x00);
  append_hex_escape(out, 0xAB);
  append_hex_byte(out, 0x7F);
  EXPECT_EQ(out, "\\x00\\xab7f");
}

}  // namespace
}  // namespace base
