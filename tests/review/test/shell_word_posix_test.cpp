// POSIX shell quoting against real shells: each quoted word, pasted into a command, reaches the
// program as the word itself, byte for byte. sh takes the plain and single-quoted forms; bash
// also takes $'...'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/shell_word.hpp"

namespace review {
namespace {

using namespace std::string_view_literals;

const std::vector<std::string> words = {
    "review", "--json", "", "two words", "$HOME;`ls`|&*?[]{}<>()#~!", "say \"hi\" \\", "it's",
    "'", "''", "/tmp/\xC3\xBC" "ber", "a\nb\tc", "\x1b[31mred\x1b[0m", "\x01" "7", "\r\x7f",
    "'\\\x07", "\xC2\x9B" "31m", "a\xFF", "\xC3\xBC\n", "-n", "\\0017",
};

// What `shell -c 'printf %s WORD'` prints.
std::string echoed(const char* shell, const std::string& word) {
  testkit::ScratchDirectory temp;
  const std::vector<std::string> args{"-c", "printf %s " + posix_shell_word(word)};
  const auto got = try_run_tool(shell, temp.path(), args);
  if (!got) return "(could not run " + std::string(shell) + ": " + got.error().message() + ")";
  return std::string(got->stdout_bytes.view());
}

TEST(PosixShellWordInAShell, BashReadsBackEveryWord) {
  for (const std::string& word : words) {
    EXPECT_EQ(echoed("/bin/bash", word), word) << posix_shell_word(word);
  }
}

TEST(PosixShellWordInAShell, ShReadsBackEveryWordWithoutDollarQuotes) {
  for (const std::string& word : words) {
    if (posix_shell_word(word).starts_with("$'")) continue;
    EXPECT_EQ(echoed("/bin/sh", word), word) << posix_shell_word(word);
  }
}

}  // namespace
}  // namespace review
