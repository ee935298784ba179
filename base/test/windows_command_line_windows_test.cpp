// The split of Windows command lines against the system's own CommandLineToArgvW, on lines that
// no quoting of ours would write as well as on ordinary ones, and the quoting read back by it.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "base/windows_command_line.hpp"

namespace {

// The system returns the pointers and their strings in one block, so the arguments are copied out
// as UTF-8 first and a single LocalFree then releases everything. A failed call gives an empty
// vector, which cannot pass for a real split, as that has at least the program name.
std::vector<std::string> system_split(const std::string& line) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(base::to_utf16(line).c_str(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(base::to_utf8(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  return args;
}

TEST(SplitWindowsCommandLineOnWindows, AgreesWithCommandLineToArgvW) {
  // An empty line does not belong here: CommandLineToArgvW answers it with the path of the running
  // executable, while the splitter gives one empty argument. In the line with four and five
  // backslashes, the four give two and open a quoted part, and the five give two and a literal
  // quote, so all of it is one argument.
  const char* const lines[] = {
      "p \"abc\" d e",
      "p a\\\\b d\"e f\"g h",
      "p a\\\\\\\"b c d",
      "p a\\\\\\\\\"b c\" d e",
      "\"C:\\a b\\p.exe\" x",
      "p \"\" \"\"",
      "p\tq  \t r\t",
      "C:\\dir\\p.exe\\\"x y",
      "\"C:\\dir\\\" x",
      "\"unterminated program",
      "\"p\"x y",
      "p \"open to the end",
      "p \"a\"\"b\"",
      "p a\"\"\"b",
      "p \"\"\"\" \"\"\"\"\"\"",
      "p \"a\"\" b\" c",
      "p \\\\\\\\\" \\\\\\\\\\\"",
      "p trailing\\",
      "p \xC3\xBC\"ber \xE6\x97\xA5\" \xF0\x9F\x99\x82",
      "\"C:\\Program Files\\m g\\review.exe\" --json \"\" \"a \\\"b\\\" c\" --to-\xE2\x86\x92",
  };
  for (const std::string line : lines) {
    EXPECT_EQ(base::split_windows_command_line(line), system_split(line)) << line;
  }
}

// The reader here is the system's, so a misreading shared by our quoting and our splitter would
// still show.
TEST(WindowsCommandLineOnWindows, CommandLineToArgvWReadsBackEveryQuotedArgument) {
  const std::vector<std::string> arguments = {"review", "", " ", "a b", "\t", "\"", "a\"b", "\\",
                                              "a\\", "a\\\\", "\\\"", "a\\\"b", "a\\\\\"b c", "C:\\Program Files\\x\\",
                          "\xC3\xBC" "ber", "\xE6\x97\xA5 \xF0\x9F\x99\x82"};
  const std::string program = "C:\\Program Files\\m g\\mossgate.exe";
  const auto line = base::windows_command_line(program, arguments);
  ASSERT_TRUE(line.has_value());
  std::vector<std::string> expected{program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(system_split(*line), expected) << *line;
}

}  // namespace
