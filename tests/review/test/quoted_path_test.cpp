// A path in a failure message: its UTF-8 text in single quotes, controls escaped, quotes and
// backslashes (every Windows path) as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/text/quoted_path.hpp"

namespace review {
namespace {

TEST(QuotedPath, IsTheEscapedUtf8TextInSingleQuotes) {
  const struct {
    std::u8string path;
    std::string quoted;
  } cases[] = {
      {u8"a/d\u00fcr", "'a/d\xC3\xBCr'"},
      {u8"a\u001b[0m", "'a\\x1b[0m'"},
      {u8"two\nlines\r\t", "'two\\nlines\\r\\t'"},
      {u8"it's C:\\dir", "'it's C:\\dir'"},
      {u8"", "''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted_path(std::filesystem::path(c.path)), c.quoted) << c.quoted;
  }
}

}  // namespace
}  // namespace review
