// stdout_text: the standard output alone, decoded as base decodes UTF-8 (each maximal ill-formed
// subpart one U+FFFD; the decoding's own table is base's test).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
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

// A reader that works in place changes the text's own bytes: those it holds already (taken over
// from a run, or decoded), or else a copy of the run's, which stays as it was.
TEST(StdoutText, WritableTextIsTheTextsOwn) {
  const std::string_view valid = "{\"agentPrompt\":\"Tag placement review\"}";
  ToolRun given = run_printing(valid);
  const char* const captured = given.stdout_bytes.data();
  CapturedText owned = stdout_text(std::move(given));
  const std::span<char> owned_bytes = owned.writable();
  EXPECT_EQ(owned_bytes.data(), captured);
  EXPECT_EQ(std::string_view(owned_bytes.data(), owned_bytes.size()), valid);

  const ToolRun kept = run_printing(valid);
  CapturedText shared = stdout_text(kept);
  const std::span<char> copied = shared.writable();
  ASSERT_EQ(copied.size(), valid.size());
  EXPECT_NE(copied.data(), kept.stdout_bytes.data());
  copied[0] = '#';
  EXPECT_EQ(kept.stdout_bytes.view(), valid);
  EXPECT_EQ(shared.view().data(), copied.data());
  EXPECT_EQ(shared.view().substr(1), valid.substr(1));

  CapturedText decoded = stdout_text(run_printing("a\xFF"));
  const char* const decoded_data = decoded.data();
  EXPECT_EQ(decoded.writable().data(), decoded_data);
  EXPECT_TRUE(CapturedText().writable().empty());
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

// `pattern` repeated to `size` bytes, the copies made in doubling runs (the tests below build
// tens of megabytes of it).
std::string repeated(std::string_view pattern, std::size_t size) {
  std::string text(pattern);
  text.reserve(size);
  while (text.size() < size) text.append(text, 0, std::min(text.size(), size - text.size()));
  text.resize(size);
  return text;
}

// `count` bytes that are ill-formed wherever they stand (continuation bytes, C0, C1, F5 to FF), in
// turn.
std::string never_well_formed(std::size_t count) {
  std::string pattern;
  for (int b = 0x80; b <= 0xC1; ++b) pattern += static_cast<char>(b);
  for (int b = 0xF5; b <= 0xFF; ++b) pattern += static_cast<char>(b);
  return repeated(pattern, count);
}

std::string replacements(std::size_t count) { return repeated("\xEF\xBF\xBD", 3 * count); }

// Output made only of bytes that are never well-formed decodes to three times its size, one
// U+FFFD per byte: in one pass at 1 MiB, in pieces from 16 MiB on, from a run kept or given up,
// alone or after valid text.
TEST(StdoutText, NeverWellFormedBytesBecomeOneReplacementEach) {
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{16} << 20) + 5}) {
    const std::string bytes = never_well_formed(size);
    const std::string expected = replacements(size);
    const ToolRun run = run_printing(bytes);
    const CapturedText kept = stdout_text(run);
    ASSERT_EQ(kept.size(), expected.size()) << size;
    EXPECT_TRUE(kept == expected) << size;
    const CapturedText given = stdout_text(run_printing(bytes));
    EXPECT_TRUE(given == expected) << size;
    const CapturedText after_text = stdout_text(run_printing("ok \xE2\x80\x94 " + bytes));
    EXPECT_TRUE(after_text == "ok \xE2\x80\x94 " + expected) << size;
    // The search over the decoding as it is made sees the same text: the replacements, and what
    // follows them, found; what is not in it, not.
    const ToolRun ended = run_printing(bytes + "the end");
    const std::string_view parts[] = {"\xEF\xBF\xBD\xEF\xBF\xBD"sv, "\xEF\xBF\xBDthe end"sv,
                                      "\x80"sv, "\xBDx"sv};
    EXPECT_EQ(stdout_contains_each(ended, parts), (std::vector<bool>{true, true, false, false}))
        << size;
  }
}

// The search over the decoding finds what searching the whole decoding finds: parts in the valid
// text before the first ill-formed byte, across its end, with a U+FFFD in them, across the cut
// between two windows wherever it falls, at the very end, and parts that are not there at all.
TEST(StdoutText, SearchOverTheDecodingFindsWhatTheWholeDecodingHolds) {
  const std::string_view parts[] = {"head"sv, "d\xEF\xBF\xBDx"sv, "MARK\xEF\xBF\xBD\xC3\xA9" "ER"sv,
                                    "tail!"sv, "absent"sv, "\xFF"sv, ""sv};
  std::string filler;
  while (filler.size() < 3 * stdout_search_window) {
    filler += "ab\xC3\xA9\xFF\xE2\x82 \x80\x80\x80\x80\x80 ";
  }
  for (std::size_t window = 1; window <= 2; ++window) {
    const std::size_t cut = window * stdout_search_window;
    for (std::size_t at = cut - 12; at <= cut + 12; ++at) {
      std::string bytes = "head\xFFx " + filler;
      bytes.replace(at, 9, "MARK\xFF\xC3\xA9" "ER");
      bytes += "tail!";
      const std::string whole = base::decode_utf8_lossy(bytes);
      std::vector<bool> expected;
      for (const std::string_view part : parts) expected.push_back(whole.contains(part));
      ASSERT_TRUE(expected[2]) << at;
      ASSERT_EQ(stdout_contains_each(run_printing(bytes), parts), expected) << "marker at " << at;
    }
  }
  // Made in pieces at once, the search finds the same, wherever a part falls against the cuts
  // between the pieces.
  const std::string short_filler = filler.substr(0, 3000);
  for (unsigned pieces = 2; pieces <= 4; ++pieces) {
    for (unsigned k = 1; k < pieces; ++k) {
      // The bytes from the first ill-formed one on (after "head") are cut into the pieces.
      const std::size_t cut = 4 + (7 + short_filler.size() + 5 - 4) / pieces * k;
      for (std::size_t at = cut - 12; at <= cut + 12; ++at) {
        std::string bytes = "head\xFFx " + short_filler;
        bytes.replace(at, 9, "MARK\xFF\xC3\xA9" "ER");
        bytes += "tail!";
        const std::string whole = base::decode_utf8_lossy(bytes);
        std::vector<bool> expected;
        for (const std::string_view part : parts) expected.push_back(whole.contains(part));
        ASSERT_EQ(decoding_contains_each(bytes, parts, pieces), expected)
            << "marker at " << at << " in " << pieces;
      }
    }
  }
  // Valid output is searched as it stands.
  const std::string_view valid_parts[] = {"REQ-A-001 \xE2\x80\x94"sv, "missing"sv};
  EXPECT_EQ(stdout_contains_each(run_printing("REQ-A-001 \xE2\x80\x94 Authenticate"), valid_parts),
            (std::vector<bool>{true, false}));
  EXPECT_EQ(stdout_contains_each(ToolRun{}, valid_parts), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace review
