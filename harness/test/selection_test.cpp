// Selection by filters, --exact, --skip and the ignore mark, with the filtered-out count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/options.hpp"
#include "options/selection.hpp"

namespace {

using harness::IgnoredMode;
using harness::TestEntry;

// This name and the next share "review" and "prompt", while "json" occurs only here and "prints"
// only in the next. The filters in the table can so keep both rows, either one or neither.
constexpr TestEntry json_row{.name =
                                 "review_json_carries_schema_version_findings_and_agent_prompt"};
constexpr TestEntry prompt_row{.name = "review_prints_prompt_and_exits_zero"};
// "slow" occurs in this name alone of the three, so a filter or a skip can single out the ignored
// row.
constexpr TestEntry ignored_row{.name = "review_slow_network_check", .ignore = true};

const std::vector<TestEntry> two_rows{json_row, prompt_row};
const std::vector<TestEntry> three_rows{json_row, prompt_row, ignored_row};

// One call of select_tests with what it must return. The rows are held by pointer because they are
// both the input and the table in which the results' indexes are looked up.
struct SelectionCase {
  const char* what;
  const std::vector<TestEntry>* rows;
  std::vector<std::string> filters;
  std::vector<std::string> skip;
  bool exact;
  IgnoredMode ignored;
  std::vector<std::string> expected_run;      // in order
  std::vector<std::string> expected_ignored;  // reported, not run
  // Rows left out altogether. An ignored row that is reported without running is not among them:
  // "ignored reported" expects 0 although one of its three rows does not run.
  std::size_t expected_filtered_out;
};

TEST(SelectTests, FollowsTheSelectionRules) {
  const std::string json(json_row.name);
  const std::string prompt(prompt_row.name);
  const std::string slow(ignored_row.name);
  // Filters add up: a row stays if one of them matches, and a skip then takes it out even so. With
  // exact, both compare whole names, so skipping "prints" removes nothing. The ignored mode counts
  // as a filter only when it is "only": over three rows it keeps the slow one and counts the other
  // 2 as filtered out, and skipping "slow" as well makes that 3.
  const SelectionCase cases[] = {
      {"no filter", &two_rows, {}, {}, false, IgnoredMode::report, {json, prompt}, {}, 0},
      {"json", &two_rows, {"json"}, {}, false, IgnoredMode::report, {json}, {}, 1},
      {"review", &two_rows, {"review"}, {}, false, IgnoredMode::report, {json, prompt}, {}, 0},
      {"prompt", &two_rows, {"prompt"}, {}, false, IgnoredMode::report, {json, prompt}, {}, 0},
      {"case-sensitive", &two_rows, {"JSON"}, {}, false, IgnoredMode::report, {}, {}, 2},
      {"two filters",
       &two_rows,
       {"json", "prints"},
       {},
       false,
       IgnoredMode::report,
       {json, prompt},
       {},
       0},
      {"exact part", &two_rows, {"review"}, {}, true, IgnoredMode::report, {}, {}, 2},
      {"exact whole", &two_rows, {prompt}, {}, true, IgnoredMode::report, {prompt}, {}, 1},
      {"exact, no filter", &two_rows, {}, {}, true, IgnoredMode::report, {json, prompt}, {}, 0},
      {"skip", &two_rows, {}, {"prints"}, false, IgnoredMode::report, {json}, {}, 1},
      {"skip twice", &two_rows, {}, {"prints", "json"}, false, IgnoredMode::report, {}, {}, 2},
      {"skip part, exact",
       &two_rows,
       {},
       {"prints"},
       true,
       IgnoredMode::report,
       {json, prompt},
       {},
       0},
      {"skip whole, exact", &two_rows, {}, {prompt}, true, IgnoredMode::report, {json}, {}, 1},
      {"filter and skip",
       &two_rows,
       {"review"},
       {"json"},
       false,
       IgnoredMode::report,
       {prompt},
       {},
       1},
      {"exact filter and skip",
       &two_rows,
       {json, prompt},
       {json},
       true,
       IgnoredMode::report,
       {prompt},
       {},
       1},
      {"ignored only, none", &two_rows, {}, {}, false, IgnoredMode::only, {}, {}, 2},
      {"ignored reported",
       &three_rows,
       {},
       {},
       false,
       IgnoredMode::report,
       {json, prompt},
       {slow},
       0},
      {"ignored included",
       &three_rows,
       {},
       {},
       false,
       IgnoredMode::include,
       {json, prompt, slow},
       {},
       0},
      {"ignored only", &three_rows, {}, {}, false, IgnoredMode::only, {slow}, {}, 2},
      {"ignored, filtered", &three_rows, {"slow"}, {}, false, IgnoredMode::report, {}, {slow}, 2},
      {"ignored, skipped", &three_rows, {}, {"slow"}, false, IgnoredMode::only, {}, {}, 3},
  };
  for (const SelectionCase& c : cases) {
    harness::Options options;
    options.filters = c.filters;
    options.skip = c.skip;
    options.exact = c.exact;
    options.ignored = c.ignored;
    const auto selection = harness::internal::select_tests(*c.rows, options);
    std::vector<std::string> run;
    std::vector<std::string> ignored;
    std::vector<std::size_t> order;
    // A selected test holds its place in the registry, not its name, and its run flag tells a test
    // to run from one that is only reported as ignored.
    for (const auto& test : selection.tests) {
      const std::string name((*c.rows)[test.registry_index].name);
      (test.run ? run : ignored).push_back(name);
      order.push_back(test.registry_index);
    }
    EXPECT_EQ(run, c.expected_run) << c.what;
    EXPECT_EQ(ignored, c.expected_ignored) << c.what;
    EXPECT_EQ(selection.filtered_out, c.expected_filtered_out) << c.what;
    // The two name lists are compared separately, so they cannot show how run and ignored tests
    // are interleaved. The indexes of both kinds together can.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << c.what << ": not in registry order";
  }
}

}  // namespace

namespace {

// Numbers from 0 among the rows that the filters keep, whatever their place in the registry.
TEST(SelectTests, AShardTakesEveryNthOfTheRowsThatTheFiltersKeep) {
  // d_unit is marked as ignored and still takes a number in the sharding, since a shard must also
  // report its ignored tests.
  const std::vector<TestEntry> rows{{.name = "a_unit"},         {.name = "b_other"},
                                    {.name = "c_unit"},         {.name = "d_unit", .ignore = true},
                                    {.name = "e_unit"},         {.name = "f_unit"}};
  struct ShardCase {
    std::vector<std::string> filters;
    harness::Shard shard;
    std::vector<std::string> expected;
    std::size_t filtered_out;
  };
  // The filter "unit" keeps a, c, d, e and f, numbered 0 to 4. Shard 0 of 2 takes numbers 0, 2 and
  // 4, which are a, d and f; the count of 3 is b, dropped by the filter, and c and e, left to the
  // other shard. Shard 5 of 6 finds no row with number 5, so it is empty and counts all 6.
  const ShardCase cases[] = {
      {{}, {0, 1}, {"a_unit", "b_other", "c_unit", "d_unit", "e_unit", "f_unit"}, 0},
      {{}, {0, 2}, {"a_unit", "c_unit", "e_unit"}, 3},
      {{}, {1, 2}, {"b_other", "d_unit", "f_unit"}, 3},
      {{"unit"}, {0, 2}, {"a_unit", "d_unit", "f_unit"}, 3},
      {{"unit"}, {1, 2}, {"c_unit", "e_unit"}, 4},
      {{"unit"}, {4, 5}, {"f_unit"}, 5},
      {{"unit"}, {5, 6}, {}, 6},
      {{}, {2, 3}, {"c_unit", "f_unit"}, 4},
  };
  for (const ShardCase& c : cases) {
    harness::Options options;
    options.filters = c.filters;
    options.shard = c.shard;
    const auto selection = harness::internal::select_tests(rows, options);
    std::vector<std::string> names;
    // The run flag is left aside here, so that d_unit appears among the names although it would
    // only be reported.
    for (const auto& test : selection.tests) names.emplace_back(rows[test.registry_index].name);
    EXPECT_EQ(names, c.expected) << c.shard.index << "/" << c.shard.count;
    EXPECT_EQ(selection.filtered_out, c.filtered_out) << c.shard.index << "/" << c.shard.count;
  }
}

}  // namespace
