// The JSON report test: `review --json` on the review fixture exits 0 and prints one JSON object
// with schemaVersion 1, no findings and an agentPrompt that holds the prompt's key fragments.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "checked_steps.hpp"
#include "harness/check.hpp"
#include "json_show_value.hpp"  // the reader, and how a check shows its values
#include "review_test.hpp"

namespace review {

namespace {

// A signed 32-bit constant, widened with its sign for the comparison.
constexpr std::int32_t expected_schema_version = 1;

}  // namespace

REVIEW_TEST(review_json_carries_schema_version_findings_and_agent_prompt) {
  const std::filesystem::path scratch_root = make_scratch_root();
  for (const ProjectFile& file : review_fixture) {
    write_project_file(scratch_root, file.path, file.contents);
  }
  ToolRun run = run_tool(scratch_root, {"review", "--json"});
  harness::check_eq(run.exit_code, std::optional<std::int32_t>(0));
  // Decoded once; standard error is not looked at. The text takes the captured bytes over from
  // the run (whose transcript the test case already carries), and the reader keeps the report's
  // long strings in them, decoded there, instead of copying them out.
  CapturedText stdout_decoded = stdout_text(std::move(run));

  const auto parsed = json::parse_in_place(stdout_decoded.writable());
  if (!parsed) harness::fail("valid JSON: " + json::render(parsed.error()));
  const JsonField report(*parsed);

  harness::check_eq(report["schemaVersion"], std::int64_t{expected_schema_version});

  const json::Array* findings = report["findings"].as_array();
  harness::check(findings != nullptr, "findings is array");
  if (!findings->empty()) {
    harness::fail("review has no deterministic findings today: " + json::render_list(*findings));
  }

  const json::StringRef prompt = report["agentPrompt"].as_string();
  harness::check(prompt != nullptr, "agentPrompt is string");
  harness::check(prompt->contains("Tag placement review"),
                 "assertion failed: prompt.contains(\"Tag placement review\")");
  harness::check(prompt->contains("REQ-A-001"), "assertion failed: prompt.contains(\"REQ-A-001\")");
}

}  // namespace review
