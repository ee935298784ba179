// The escaping of outside text for failure messages: one line, valid UTF-8, nothing a terminal
// would act on, and plain text (Windows paths included) unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text/quoted_path.hpp"

namespace review {
namespace {

struct Case {
  std::string bytes;
  std::string escaped;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table{
      {"", ""},
      {"/tmp/plain path", "/tmp/plain path"},
      {"it's", "it's"},
      {"back\\slash", "back\\slash"},
      {"say \"hi\"", "say \"hi\""},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"d\xC3\xBCr \xE6\x97\xA5 \xF0\x9F\x99\x82", "d\xC3\xBCr \xE6\x97\xA5 \xF0\x9F\x99\x82"},
      {"bad \xFF byte", "bad \\xff byte"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
      {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
  };
  return table;
}

TEST(QuotedText, EscapesControlsAndIllFormedBytesOnly) {
  for (const Case& c : cases()) EXPECT_EQ(escape_controls(c.bytes), c.escaped) << c.escaped;
}

TEST(QuotedText, QuotedPathIsTheEscapedUtf8TextInSingleQuotes) {
  EXPECT_EQ(quoted_path(std::filesystem::path(u8"a/d\u00fcr")), "'a/d\xC3\xBCr'");
  EXPECT_EQ(quoted_path(std::filesystem::path(u8"a\u001b[0m")), "'a\\x1b[0m'");
}

}  // namespace
}  // namespace review
