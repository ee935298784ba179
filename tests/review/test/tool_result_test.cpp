// stdout_text: the standard output alone, decoded as base decodes UTF-8 (each maximal ill-formed
// subpart one U+FFFD; the decoding's own table is base's test).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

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

ToolRun run_printing(std::string_view bytes) {
  ToolRun run;
  run.exit_code = 0;
  run.stdout_bytes.append(bytes);
  return run;
}

// Valid output is the text itself, never a second copy of it: a view of the run's bytes, or the
// very bytes when the run is given up to the text, which then outlives it.
TEST(StdoutText, ValidOutputIsSharedNotCopied) {
  const std::string_view valid = "Tag placement review \xE2\x80\x94 REQ-A-001\n";
  const ToolRun run = run_printing(valid);
  const CapturedText shared = stdout_text(run);
  EXPECT_EQ(shared, valid);
  EXPECT_EQ(shared.data(), run.stdout_bytes.data());

  ToolRun given = run_printing(valid);
  const char* const captured = given.stdout_bytes.data();
  const CapturedText owned = [&] {
    ToolRun ending = std::move(given);
    return stdout_text(std::move(ending));
  }();
  EXPECT_EQ(owned, valid);
  EXPECT_EQ(owned.data(), captured);
}

// Output with ill-formed bytes is decoded into the text's own memory, from a run kept or given up
// alike, and the text stays whole when it is moved.
TEST(StdoutText, DecodedOutputIsOwned) {
  const std::string_view bytes = "ok \xFF\xFE\xC0 end \xF0\x9F";
  const std::string expected = "ok \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD";
  const ToolRun run = run_printing(bytes);
  CapturedText kept = stdout_text(run);
  EXPECT_EQ(kept, expected);
  EXPECT_NE(kept.data(), run.stdout_bytes.data());
  const CapturedText moved = std::move(kept);
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(stdout_text(run_printing(bytes)), expected);
}

}  // namespace
}  // namespace review
