// A test program on the installed harness, as short as one can be: a test per definition, checks
// that write their own messages, a failure note, and the entry that hands the command line and
// the registry of every test to the harness.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "harness/check.hpp"
#include "harness/harness.hpp"
#include "harness/notes.hpp"
#include "harness/test_case.hpp"
#include "json/json.hpp"

namespace {

HARNESS_TEST(report_carries_schema_version) {
  constexpr std::string_view report = R"({"schemaVersion": 1, "findings": []})";
  // Shown under the failure message, and only if this test fails.
  harness::add_failure_note("report", std::string(report));
  const auto parsed = json::parse(report);
  HARNESS_CHECK(parsed.has_value());  // else: "assertion failed: parsed.has_value()"
  HARNESS_CHECK((*parsed)["schemaVersion"] == 1);
}

HARNESS_TEST(sums_come_out_right) {
  harness::check_eq(2 + 2, 4, "two and two");
  harness::check_eq(0.5 + 0.25, 0.75);  // floating point exactly
  harness::check_near(0.1 + 0.2, 0.3, 1e-12);  // or within a difference
  harness::check_eq(std::vector<int>{2, 2}, std::vector<int>(2, 2));
  const std::string name = "abc";
  harness::check_eq(name.c_str(), "abc");  // C text by its characters
  harness::check_eq(std::size_t{4}, 4);  // whole numbers by value, any signedness
}

}  // namespace

int main(int argc, char** argv) {
  // Every HARNESS_TEST of the program, in ascending byte order of the names, as the program lists
  // and runs them. Returns only when every selected test passed.
  harness::run(argc, argv, harness::registered_tests());
  return 0;
}
