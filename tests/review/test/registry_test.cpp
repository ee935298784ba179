// The registry: its order, and rows whose position fields point at the test's name in its file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "registry.hpp"
#include "source_root.hpp"
#include "support/text/path_text.hpp"

namespace review {
namespace {

// The line, counted from 1, of a file in the source tree.
std::string source_line(std::string_view source_path, std::uint64_t number) {
  // A row's path is written with the platform's separator; backslashes become "/" before the path
  // is joined to the source root.
  std::string relative(source_path);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  std::ifstream in(join_relative(test::source_root(), relative), std::ios::binary);
  std::string line;
  // Each pass overwrites `line`, so after `number` passes it holds that line. If the file is
  // missing or has fewer lines, the stream has failed and the result is empty.
  for (std::uint64_t i = 0; i < number && std::getline(in, line); ++i) {
  }
  return in ? line : std::string();
}

TEST(Registry, HoldsBothTestCasesJsonFirst) {
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry[0]->name, "review_json_carries_schema_version_findings_and_agent_prompt");
  EXPECT_EQ(registry[1]->name, "review_prints_prompt_and_exits_zero");
}

TEST(Registry, RowsAreInStrictByteOrderOfTheirNames) {
  for (std::size_t i = 1; i < registry.size(); ++i) {
    // Strictly less, so two rows of the same name fail as well as two in the wrong order.
    EXPECT_LT(registry[i - 1]->name, registry[i]->name);
  }
}

TEST(Registry, EveryRowIsAnIntegrationTestThatRuns) {
  for (const harness::TestEntry* row : registry) {
    EXPECT_NE(row->body, nullptr) << row->name;
    EXPECT_FALSE(row->ignore) << row->name;
    EXPECT_EQ(row->ignore_message, std::nullopt) << row->name;
    EXPECT_EQ(row->expected_failure.kind, harness::ExpectedFailureKind::none) << row->name;
    EXPECT_FALSE(row->compile_fail) << row->name;
    EXPECT_FALSE(row->compile_only) << row->name;
    EXPECT_EQ(row->kind, harness::TestKind::integration) << row->name;
  }
}

TEST(Registry, PositionsPointAtTheNameInItsSourceFile) {
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  for (const harness::TestEntry* row : registry) {
    SCOPED_TRACE(std::string(row->name));
    EXPECT_TRUE(row->source_path.starts_with(std::string("tests") + separator + "review" + separator))
        << row->source_path;
    // The other platform's separator must not occur anywhere in the path, so a mixed path fails.
    EXPECT_EQ(row->source_path.find(separator == '/' ? '\\' : '/'), std::string_view::npos)
        << row->source_path;
    EXPECT_EQ(row->end_line, row->start_line);
    // Columns count from 1 and end_col is one past the name: a name of 35 characters starting at
    // column 6 has end_col 41 and is read back as substr(5, 35).
    EXPECT_EQ(row->end_col, row->start_col + row->name.size());
    // A start_col of 0 would wrap around in the subtraction below, and substr would throw.
    ASSERT_GE(row->start_col, 1u);
    const std::string line = source_line(row->source_path, row->start_line);
    // Keeps end_col - 1 within the line, since substr throws for a start past the end; it also
    // stops here when source_line found nothing.
    ASSERT_GE(line.size() + 1, row->end_col) << "line " << row->start_line << ": " << line;
    EXPECT_EQ(line.substr(row->start_col - 1, row->end_col - row->start_col), row->name)
        << "line " << row->start_line << ": " << line;
    // The name stands whole: no identifier character right after it.
    EXPECT_EQ(line.substr(row->end_col - 1, 1), ")");
  }
}

}  // namespace
}  // namespace review
