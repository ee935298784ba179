// Windows argument quoting, checked against an independent parser of the same rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_command_line.hpp"
#include "support/text/windows_command_line.hpp"

namespace review {
namespace {

// Mostly quotes, blanks and runs of backslashes in the places where their meaning changes: before
// a quote, before a blank and at the end of the argument. The literal for the umlaut is split
// because b and e are hex digits and would join the escape.
const std::vector<std::string> tricky_arguments = {
    "review",
    "--json",
    "",
    " ",
    "two words",
    "tab\there",
    "\t",
    "line\nend",
    "\"",
    "\"\"",
    "say \"hi\"",
    "a\"b",
    "\\",
    "\\\\",
    "trailing\\",
    "trailing\\\\",
    "trailing space\\",
    "C:\\Program Files\\x\\",
    "inner\\\\path",
    "\\\"",
    "\\\\\"",
    "a\\\"b",
    "a\\\\\"b c",
    "\xC3\xBC" "ber",
    "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82",
    "--flag=\"quoted value\" \\\\\\",
};

TEST(QuoteWindowsArgument, LeavesPlainArgumentsAlone) {
  EXPECT_EQ(quote_windows_argument("review"), "review");
  EXPECT_EQ(quote_windows_argument("--json"), "--json");
  // Backslashes alone need no quotes, as they are special only before a quote.
  EXPECT_EQ(quote_windows_argument("C:\\dir\\file"), "C:\\dir\\file");
  EXPECT_EQ(quote_windows_argument("\xC3\xBC"), "\xC3\xBC");
}

TEST(QuoteWindowsArgument, QuotesAndEscapesWhereNeeded) {
  EXPECT_EQ(quote_windows_argument(""), "\"\"");
  EXPECT_EQ(quote_windows_argument("a b"), "\"a b\"");
  EXPECT_EQ(quote_windows_argument("a\"b"), "\"a\\\"b\"");
  // The closing quote would follow the last backslash and be read as a literal quote, so that
  // backslash is doubled.
  EXPECT_EQ(quote_windows_argument("a b\\"), "\"a b\\\\\"");
  // One backslash before a quote becomes 2 * 1 + 1 = 3: two stand for the backslash and the third
  // escapes the quote.
  EXPECT_EQ(quote_windows_argument("a\\\"b"), "\"a\\\\\\\"b\"");
  EXPECT_EQ(quote_windows_argument("a\\b c"), "\"a\\b c\"");
}

TEST(WindowsCommandLine, RoundTripsEveryArgumentOnItsOwn) {
  for (const std::string& argument : tricky_arguments) {
    const std::vector<std::string> args{argument};
    const auto line = windows_command_line("C:\\tools\\mossgate.exe", args);
    // Checked before the optional is read, since the line is absent when no command line can be
    // formed.
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(base::split_windows_command_line(*line),
              (std::vector<std::string>{"C:\\tools\\mossgate.exe", argument}))
        << *line;
  }
}

TEST(WindowsCommandLine, RoundTripsAllArgumentsTogether) {
  // With neighbours on both sides, an argument that is quoted wrongly would merge with the next
  // one or split, and shift the rest of the list.
  const auto line = windows_command_line("C:\\Program Files\\m g\\mossgate.exe", tricky_arguments);
  ASSERT_TRUE(line.has_value());
  std::vector<std::string> expected{"C:\\Program Files\\m g\\mossgate.exe"};
  expected.insert(expected.end(), tricky_arguments.begin(), tricky_arguments.end());
  EXPECT_EQ(base::split_windows_command_line(*line), expected) << *line;
}

TEST(WindowsCommandLine, ProgramPathIsQuotedWithBackslashesAsTheyAre) {
  const auto line = windows_command_line("Z:\\work\\bin\\", std::vector<std::string>{"review"});
  ASSERT_TRUE(line.has_value());
  // The program name is read up to the next quote without escapes, so doubling its last backslash,
  // as for an argument, would change the path.
  EXPECT_EQ(*line, "\"Z:\\work\\bin\\\" review");
}

TEST(WindowsCommandLine, RefusesWhatNoCommandLineCanCarry) {
  EXPECT_FALSE(windows_command_line("C:\\a\"b.exe", std::vector<std::string>{}).has_value());
  // The explicit lengths, 9 here and 3 below, keep the nul inside the text; without them the
  // strings would end before it and nothing would be refused.
  EXPECT_FALSE(windows_command_line(std::string_view("C:\\a\0.exe", 9), std::vector<std::string>{})
                   .has_value());
  EXPECT_FALSE(
      windows_command_line("C:\\a.exe", std::vector<std::string>{std::string("a\0b", 3)}).has_value());
}

}  // namespace
}  // namespace review
