// The text report test: plain `review` on the review fixture exits 0 and prints a review prompt
// with the four expected fragments.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "checked_steps.hpp"
#include "harness/check.hpp"
#include "review_test.hpp"
#include "support/process/tool_run.hpp"  // stdout_contains_each

namespace review {

namespace {

struct Fragment {
  std::string_view text;
  std::string_view failure;
};

// Searched in this order; the first one missing ends the test case with its message.
constexpr std::array<Fragment, 4> prompt_fragments{{
    {"Tag placement review", "assertion failed: stdout.contains(\"Tag placement review\")"},
    {"REQ-A-001 — Authenticate the user",
     "assertion failed: stdout.contains(\"REQ-A-001 — Authenticate the user\")"},
    {"impl  src/auth.rs:1", "assertion failed: stdout.contains(\"impl  src/auth.rs:1\")"},
    {"How to report back", "assertion failed: stdout.contains(\"How to report back\")"},
}};

// U+2014 must arrive as E2 80 94: 33 characters, 35 bytes.
static_assert(prompt_fragments[1].text.size() == 35);
static_assert(prompt_fragments[1].text.substr(10, 3) == "\xE2\x80\x94");

}  // namespace

REVIEW_TEST(review_prints_prompt_and_exits_zero) {
  const std::filesystem::path scratch_root = make_scratch_root();
  for (const ProjectFile& file : review_fixture) {
    write_project_file(scratch_root, file.path, file.contents);
  }
  const ToolRun run = run_tool(scratch_root, {"review"});
  harness::check_eq(run.exit_code, std::optional<std::int32_t>(0),
                    "review with no deterministic findings should exit 0");
  // Decoded once, and searched for every fragment as it is decoded. Standard error is not
  // looked at.
  std::array<std::string_view, prompt_fragments.size()> texts;
  std::ranges::transform(prompt_fragments, texts.begin(), &Fragment::text);
  const std::vector<bool> found = stdout_contains_each(run, texts);
  for (std::size_t k = 0; k < prompt_fragments.size(); ++k) {
    harness::check(found[k], prompt_fragments[k].failure);
  }
}

}  // namespace review
