// Windows command lines split into arguments and formed from them, on every platform; the quoting
// is checked against the splitter, an independent reading of the same rules.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/windows_command_line.hpp"

namespace {

using Args = std::vector<std::string>;

TEST(SplitWindowsCommandLine, FollowsTheDocumentedExamples) {
  // Backslashes count only in a run that ends at a quote: each pair gives one, and an odd one left
  // over makes the quote literal. Three before a quote (third case) give one backslash and a
  // literal quote; four (fourth case) give two, and the quote opens a quoted part. In the second
  // case no quote follows the two, so both stay.
  const std::pair<std::string_view, Args> cases[] = {
      {"p \"abc\" d e", {"p", "abc", "d", "e"}},
      {"p a\\\\b d\"e f\"g h", {"p", "a\\\\b", "de fg", "h"}},
      {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
      {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
      {"\"C:\\a b\\p.exe\" x", {"C:\\a b\\p.exe", "x"}},
      {"p \"\" \"\"", {"p", "", ""}},
  };
  for (const auto& [line, args] : cases) {
    EXPECT_EQ(base::split_windows_command_line(line), args) << line;
  }
}

TEST(SplitWindowsCommandLine, TakesTheProgramNameAsItStandsAndTheEdgesOfTheLineAsTheyCome) {
  // An empty line still gives one argument, the empty program name. In the line of four and six
  // quotes, the first opens, the second closes, the third is literal and the fourth opens again,
  // so the space is kept; of the six, the first closes, the second is literal, the third opens,
  // the fourth closes, the fifth is literal and the last opens.
  const std::pair<std::string_view, Args> cases[] = {
      {"", {""}},
      {"p", {"p"}},
      {"p\tq  \t r\t", {"p", "q", "r"}},
      {"C:\\dir\\p.exe\\\"x", {"C:\\dir\\p.exe\\\"x"}},    // no escapes in the program name
      {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},             // nor in a quoted one
      {"\"unterminated program", {"unterminated program"}},
      {"\"p\"x y", {"p", "x", "y"}},                       // the name ends at its closing quote
      {"p \"open to the end", {"p", "open to the end"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},                      // a quote after the closing one
      {"p a\"\"\"b", {"p", "a\"b"}},
      {"p \"\"\"\" \"\"\"\"\"\"", {"p", "\" \"\""}},  // and the quoted part ends there
      {"p trailing\\", {"p", "trailing\\"}},
      {"p \xC3\xBC\"ber \xE6\x97\xA5\"", {"p", "\xC3\xBC" "ber \xE6\x97\xA5"}},
  };
  for (const auto& [line, args] : cases) {
    EXPECT_EQ(base::split_windows_command_line(line), args) << line;
  }
}

// Both round-trip tests read this list, so a new entry is tried alone and among neighbours. An
// argument with a NUL cannot go here, since windows_command_line refuses it. A literal such as
// "\xC3\xBC" "ber" is in two parts because the hex escape would otherwise take the b and e as
// further digits.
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
  EXPECT_EQ(base::quote_windows_argument("review"), "review");
  EXPECT_EQ(base::quote_windows_argument("--json"), "--json");
  // Backslashes with no quote after them are read literally, so they alone do not call for
  // quoting.
  EXPECT_EQ(base::quote_windows_argument("C:\\dir\\file"), "C:\\dir\\file");
  EXPECT_EQ(base::quote_windows_argument("\xC3\xBC"), "\xC3\xBC");
}

TEST(QuoteWindowsArgument, QuotesAndEscapesWhereNeeded) {
  // Without the quotes an empty argument would be lost in the space between its neighbours.
  EXPECT_EQ(base::quote_windows_argument(""), "\"\"");
  EXPECT_EQ(base::quote_windows_argument("a b"), "\"a b\"");
  EXPECT_EQ(base::quote_windows_argument("a\"b"), "\"a\\\"b\"");
  // The last backslash is doubled because the closing quote follows it; a single one would turn
  // that quote into a literal one and leave the argument open.
  EXPECT_EQ(base::quote_windows_argument("a b\\"), "\"a b\\\\\"");
  // One backslash before a quote becomes three: two that read back as one, and one that escapes
  // the quote.
  EXPECT_EQ(base::quote_windows_argument("a\\\"b"), "\"a\\\\\\\"b\"");
  EXPECT_EQ(base::quote_windows_argument("a\\b c"), "\"a\\b c\"");
}

TEST(WindowsCommandLine, RoundTripsEveryArgumentOnItsOwn) {
  for (const std::string& argument : tricky_arguments) {
    const std::vector<std::string> args{argument};
    const auto line = base::windows_command_line("C:\\tools\\mossgate.exe", args);
    // The line is dereferenced below, so a refusal has to end the test here.
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(base::split_windows_command_line(*line),
              (std::vector<std::string>{"C:\\tools\\mossgate.exe", argument}))
        << *line;
  }
}

// With all arguments on one line, a quote left open by one of them would swallow the next, which
// the test of single arguments cannot show.
TEST(WindowsCommandLine, RoundTripsAllArgumentsTogether) {
  const auto line = base::windows_command_line("C:\\Program Files\\m g\\mossgate.exe", tricky_arguments);
  ASSERT_TRUE(line.has_value());
  std::vector<std::string> expected{"C:\\Program Files\\m g\\mossgate.exe"};
  expected.insert(expected.end(), tricky_arguments.begin(), tricky_arguments.end());
  EXPECT_EQ(base::split_windows_command_line(*line), expected) << *line;
}

TEST(WindowsCommandLine, ProgramPathIsQuotedWithBackslashesAsTheyAre) {
  const auto line = base::windows_command_line("Z:\\work\\bin\\", std::vector<std::string>{"review"});
  ASSERT_TRUE(line.has_value());
  // The backslash before the closing quote stays single, unlike in an argument: the program name
  // has no escapes, so a doubled one would be read back as two.
  EXPECT_EQ(*line, "\"Z:\\work\\bin\\\" review");
}

// The description is what the tool's transcript shows in place of a command line, so it is
// checked word for word.
TEST(WindowsCommandLine, RefusesWhatNoCommandLineCanCarry) {
  // The strings with a NUL are built with an explicit length, 9 and 3, since a plain literal would
  // end at the NUL. The bad argument stands second, so checking just the first would not pass.
  const struct {
    std::string_view program;
    std::vector<std::string> arguments;
    std::string_view why;
  } cases[] = {
      {"C:\\a\"b.exe", {}, "the program path holds a quote"},
      {std::string_view("C:\\a\0.exe", 9), {}, "the program path holds a NUL"},
      {"C:\\a.exe", {"fine", std::string("a\0b", 3)}, "an argument holds a NUL"},
  };
  for (const auto& c : cases) {
    const auto line = base::windows_command_line(c.program, c.arguments);
    ASSERT_FALSE(line.has_value()) << c.why;
    EXPECT_EQ(line.error().operation, "form a command line");
    EXPECT_EQ(line.error().description, c.why);
  }
}

}  // namespace
