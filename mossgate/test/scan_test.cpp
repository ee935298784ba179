// Tags are found wherever they stand, in files taken in byte order of their paths.
#include <gtest/gtest.h>

#include "scratch_directory.hpp"
#include "scan.hpp"

namespace mossgate {
namespace {

std::vector<std::string> describe(const std::vector<Tag>& tags) {
  std::vector<std::string> out;
  for (const auto& t : tags) {
    out.push_back(t.stage + "->" + t.requirement + "@" + t.location.path + ":" + std::to_string(t.location.line));
  }
  return out;
}

// One row of the table. The contents are a view, so they must come from something that outlives
// the row, as string literals do.
struct TagCase {
  const char* name;
  std::string_view contents;
  std::vector<std::string> tags;
};

class FindTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(FindTags, FindsEveryWellFormedTag) {
  EXPECT_EQ(describe(find_tags(GetParam().contents, "f")), GetParam().tags);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, FindTags,
    ::testing::Values(
        TagCase{"none", "fn main() {}\n", {}},
        TagCase{"several_on_a_line", "x [impl->A-1] y [test->B.2][doc->C_3]\n",
                {"impl->A-1@f:1", "test->B.2@f:1", "doc->C_3@f:1"}},
        TagCase{"line_numbers", "\n\n  // [impl->R]\n[impl->S]", {"impl->R@f:3", "impl->S@f:4"}},
        TagCase{"crlf_lines", "a\r\n// [impl->R]\r\n\r\n[test->R]\r\n", {"impl->R@f:2", "test->R@f:4"}},
        TagCase{"bytes_that_are_not_utf8", "\xff\xfe [impl->R] \xc3\x28\n\x80[test->R]"sv,
                {"impl->R@f:1", "test->R@f:2"}},
        TagCase{"malformed_are_ignored", "[impl-R] [->R] [impl->] [impl->R [im pl->R] [impl=>R] [[impl->R]]",
                {"impl->R@f:1"}},
        TagCase{"nul_bytes", "\0[impl->R]\0"sv, {"impl->R@f:1"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Scan, WalksNestedFoldersInByteOrderOfPaths) {
  const testkit::ScratchDirectory project;
  project.write("src/b.rs", "[impl->R]\n");
  project.write("src/a/z.rs", "\n[impl->R]\n");
  project.write("src/a.rs", "[test->R]\n");
  project.write("src/C.rs", "[doc->R]\n");
  project.write("lib/x.rs", "[impl->R]\n");
  // src/a lies inside src, so src/a/z.rs is reachable through both roots. lib is not a root, so
  // its tag must not appear.
  const auto result = scan(project.path(), {{"src", 1, 1}, {"src/a", 1, 1}});
  ASSERT_TRUE(result.has_value()) << result.error().text;
  EXPECT_TRUE(result->missing_roots.empty());
  // '.' sorts before '/', upper case before lower case; overlapping roots give each file once.
  EXPECT_EQ(describe(result->tags),
            (std::vector<std::string>{"doc->R@src/C.rs:1", "test->R@src/a.rs:1", "impl->R@src/a/z.rs:2",
                                      "impl->R@src/b.rs:1"}));
}

// A root that does not exist is no error: the scan succeeds, lists it in missing_roots and still
// returns the tags of the others.
TEST(Scan, ReportsMissingRootsAndScansTheOthers) {
  const testkit::ScratchDirectory project;
  project.write("src/a.rs", "[impl->R]\n");
  const auto result = scan(project.path(), {{"gone", 2, 10}, {"src", 2, 18}});
  ASSERT_TRUE(result.has_value()) << result.error().text;
  // An assertion, not an expectation, because the next line reads element 0.
  ASSERT_EQ(result->missing_roots.size(), 1u);
  EXPECT_EQ(result->missing_roots[0].path, "gone");
  EXPECT_EQ(describe(result->tags), std::vector<std::string>{"impl->R@src/a.rs:1"});
}

// The tag's path is then the root itself, with no folder before it.
TEST(Scan, ARootThatIsAFileIsScannedItself) {
  const testkit::ScratchDirectory project;
  project.write("main.rs", "[impl->R]\n");
  const auto result = scan(project.path(), {{"main.rs", 1, 1}});
  ASSERT_TRUE(result.has_value()) << result.error().text;
  EXPECT_EQ(describe(result->tags), std::vector<std::string>{"impl->R@main.rs:1"});
}

}  // namespace
}  // namespace mossgate
