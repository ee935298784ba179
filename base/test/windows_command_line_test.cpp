// Windows command lines split into arguments, on every platform.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/windows_command_line.hpp"

namespace {

using Args = std::vector<std::string>;

TEST(SplitWindowsCommandLine, FollowsTheDocumentedExamples) {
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

}  // namespace
