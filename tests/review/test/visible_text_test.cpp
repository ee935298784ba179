// Visible escapes for control characters: what a console would act on is shown, the rest passes.
#include <gtest/gtest.h>

#include <string>

#include "support/visible_text.hpp"

namespace review {
namespace {

using namespace std::string_view_literals;

struct VisibleCase {
  const char* what;
  std::string_view text;
  std::string_view shown;
};

const VisibleCase visible_cases[] = {
    {"plain text", "Tag placement review"sv, "Tag placement review"sv},
    {"line feed and tab stay", "a\tb\nc\n"sv, "a\tb\nc\n"sv},
    {"carriage return", "line\r\n"sv, "line\\r\n"sv},
    {"escape sequence that recolours", "\x1b[31mred\x1b[0m"sv, "\\x1b[31mred\\x1b[0m"sv},
    {"escape sequence that clears the screen", "\x1b[2J\x1b[H"sv, "\\x1b[2J\\x1b[H"sv},
    {"nul", "a\0b"sv, "a\\x00b"sv},
    {"bell and backspace", "\a\b"sv, "\\x07\\x08"sv},
    {"form feed and vertical tab", "\f\v"sv, "\\x0c\\x0b"sv},
    {"unit separator", "\x1f"sv, "\\x1f"sv},
    {"delete", "\x7f"sv, "\\x7f"sv},
    {"C1 control sequence introducer", "\xC2\x9B" "31m"sv, "\\u009b31m"sv},
    {"C1 next line and the first C1", "\xC2\x85\xC2\x80"sv, "\\u0085\\u0080"sv},
    {"no-break space right after the C1 range", "\xC2\xA0"sv, "\xC2\xA0"sv},
    {"em dash and U+FFFD", "\xE2\x80\x94\xEF\xBF\xBD"sv, "\xE2\x80\x94\xEF\xBF\xBD"sv},
    {"backslash stays single", "src\\auth.rs"sv, "src\\auth.rs"sv},
    {"empty", ""sv, ""sv},
};

TEST(VisibleControls, EscapesWhatAConsoleWouldActOn) {
  for (const VisibleCase& c : visible_cases) {
    EXPECT_EQ(visible_controls(c.text), c.shown) << c.what;
  }
}

TEST(VisibleControls, LeavesNoControlButLineFeedAndTab) {
  std::string every_byte;
  for (int b = 0; b < 0x80; ++b) every_byte += static_cast<char>(b);
  // From 80 on, a byte alone is not a character, so each is paired with C2, giving U+0080 to
  // U+00BF. The upper half, from U+00A0, is printable and may pass unchanged.
  for (int b = 0x80; b < 0xC0; ++b) {
    every_byte += '\xC2';
    every_byte += static_cast<char>(b);
  }
  const std::string shown = visible_controls(every_byte);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    EXPECT_TRUE(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F)) << "at " << i;
    if (byte == 0xC2) {
      // A C2 that is left must lead a printable character. At the end of the string, i + 1 reads
      // the terminating nul, which fails the check.
      EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0) << "at " << i;
    }
  }
}

}  // namespace
}  // namespace review
