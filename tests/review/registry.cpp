// The registry as constant data. Each test case is one line of REVIEW_ROWS, kept in ascending
// byte order of the names; the build fails when the order or the uniqueness is broken.
#include "registry.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

// One line per test case, in ascending byte order of the names.
#define REVIEW_ROWS(ROW)                                          \
  ROW(review_json_carries_schema_version_findings_and_agent_prompt) \
  ROW(review_prints_prompt_and_exits_zero)

namespace review {

#define REVIEW_DECLARE_ROW(name) extern const harness::TestEntry name##_entry;
REVIEW_ROWS(REVIEW_DECLARE_ROW)
#undef REVIEW_DECLARE_ROW

namespace {

// The rows take their names from the same tokens (REVIEW_TEST names `name##_entry` after `name`),
// so checking these names checks the rows'.
#define REVIEW_ROW_NAME(name) std::string_view(#name),
constexpr std::array row_names{REVIEW_ROWS(REVIEW_ROW_NAME)};
#undef REVIEW_ROW_NAME

// string_view compares through char_traits<char>, which orders bytes as unsigned values.
static_assert(std::ranges::adjacent_find(row_names, std::greater_equal<>()) == row_names.end(),
              "registry rows must be in strictly ascending byte order of their names");

#define REVIEW_ROW_ADDRESS(name) &name##_entry,
constexpr std::array<const harness::TestEntry*, row_names.size()> rows{
    REVIEW_ROWS(REVIEW_ROW_ADDRESS)};
#undef REVIEW_ROW_ADDRESS

}  // namespace

constinit const harness::Registry registry{rows};

}  // namespace review
