// stdout_text: the standard output alone, decoded as base decodes UTF-8 (each maximal ill-formed
// subpart one U+FFFD; the decoding's own table is base's test).
#include <gtest/gtest.h>

#include "support/process/tool_result.hpp"

namespace review {
namespace {

TEST(StdoutText, DecodesTheStandardOutputOnly) {
  ToolRun run;
  run.exit_code = 0;
  run.stdout_bytes.append("f\xFFo \xE2\x82" "A \xC3\xBC");
  run.stderr_bytes.append("ignored");
  EXPECT_EQ(stdout_text(run), "f\xEF\xBF\xBDo \xEF\xBF\xBD" "A \xC3\xBC");
  EXPECT_EQ(stdout_text(ToolRun{}), "");
}

}  // namespace
}  // namespace review
