// stdout_text: the standard output alone, decoded as base decodes UTF-8 (each maximal ill-formed
// subpart one U+FFFD; the decoding's own table is base's test).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.hpp"
#include "support/process/tool_run.hpp"

namespace review {
namespace {

using namespace std::string_view_literals;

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

// Large output is checked in pieces cut before a byte that continues no sequence: wherever an
// ill-formed byte, a sequence cut short or a run of continuation bytes falls against the cuts,
// the valid prefix is the one that a single pass finds.
TEST(StdoutText, ValidPrefixInPiecesIsTheWholePassOne) {
  std::string whole;
  while (whole.size() < 60) whole += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  for (const std::string_view text : {""sv, "a"sv, std::string_view(whole)}) {
    EXPECT_EQ(utf8_valid_prefix_in_pieces(text, 3), text.size());
  }
  for (unsigned pieces = 2; pieces <= 4; ++pieces) {
    for (unsigned k = 1; k < pieces; ++k) {
      const std::size_t cut = whole.size() / pieces * k;
      for (std::size_t at = cut - 5; at <= cut + 5; ++at) {
        for (const std::string_view bad : {"\xFF"sv, "\xE2\x82"sv, "\x80\x80\x80\x80\x80"sv}) {
          std::string text = whole;
          text.replace(at, bad.size(), bad);
          for (const std::string_view checked : {std::string_view(text),  // and ending with it
                                                 std::string_view(text).substr(0, at + bad.size())}) {
            ASSERT_EQ(utf8_valid_prefix_in_pieces(checked, pieces), base::utf8_valid_prefix(checked))
                << ::testing::PrintToString(std::string(checked)) << " in " << pieces;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace review
