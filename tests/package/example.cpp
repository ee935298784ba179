// A test program on the installed harness, as short as one can be: two registry rows, a check
// with a failure note, and the entry that hands the command line to the harness.
#include <array>
#include <string>
#include <string_view>

#include "harness/check.hpp"
#include "harness/harness.hpp"
#include "harness/notes.hpp"
#include "json/json.hpp"

namespace {

harness::Outcome report_carries_schema_version() {
  constexpr std::string_view report = R"({"schemaVersion": 1, "findings": []})";
  // Shown under the failure message, and only if this test fails.
  harness::add_failure_note("report", std::string(report));
  const auto parsed = json::parse(report);
  harness::check(parsed.has_value(), "the report is valid JSON");
  harness::check((*parsed)["schemaVersion"] == 1, "schemaVersion is 1");
  return {};
}

harness::Outcome two_and_two_make_four() {
  harness::check_eq(2 + 2, 4, "two and two");
  return {};
}

constexpr harness::TestEntry report_entry{
    .name = "report_carries_schema_version",
    .body = report_carries_schema_version,
    .source_path = "example.cpp",
    .kind = harness::TestKind::integration,
};
constexpr harness::TestEntry sum_entry{
    .name = "two_and_two_make_four",
    .body = two_and_two_make_four,
    .source_path = "example.cpp",
};

// In ascending byte order of the names, as the program lists them.
constexpr std::array<const harness::TestEntry*, 2> rows{&report_entry, &sum_entry};

}  // namespace

int main(int argc, char** argv) {
  harness::run(argc, argv, rows);  // returns only when every selected test passed
  return 0;
}
