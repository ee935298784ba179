// A test program on the installed harness and JSON reader: one case reads and refuses JSON, the
// other ends by a failed check and is expected to, so that a check's exception and message cross
// from the program into the installed library and back.
#include <array>
#include <string_view>

#include "harness/check.hpp"
#include "harness/harness.hpp"
#include "json/json.hpp"

namespace {

harness::Outcome json_reader_parses_and_refuses() {
  const auto report = json::parse(R"({"tool": "mossgate", "findings": [3, 4], "ok": false})");
  harness::check(report.has_value(), "a well-formed object parses");
  const json::Value& findings = (*report)["findings"];
  harness::check(findings.as_array() != nullptr, "findings is an array");
  harness::check_eq(findings.as_array()->size(), std::size_t{2}, "two findings");
  harness::check((*findings.as_array())[1] == 4, "the second finding is 4");
  harness::check_eq(*(*report)["tool"].as_string(), std::string_view("mossgate"), "the tool");

  const auto refused = json::parse("{\"a\": 1,}");
  harness::check(!refused.has_value(), "a trailing comma is refused");
  harness::check(refused.error().code == json::ErrorCode::trailing_comma, "as a trailing comma");
  harness::check_eq(refused.error().column, std::uint64_t{9}, "at the closing brace");
  return {};
}

harness::Outcome failed_check_ends_the_test_with_its_message() {
  harness::check_eq(1 + 1, 3, "one and one make three");
  harness::fail("the failed check above did not end the test");
}

constexpr harness::TestEntry failing_entry{
    .name = "failed_check_ends_the_test_with_its_message",
    .body = failed_check_ends_the_test_with_its_message,
    .source_path = "consumer.cpp",
    .expected_failure = harness::ExpectedFailure::with_text("one and one make three"),
};
constexpr harness::TestEntry json_entry{
    .name = "json_reader_parses_and_refuses",
    .body = json_reader_parses_and_refuses,
    .source_path = "consumer.cpp",
    .kind = harness::TestKind::unit,
};

// In ascending byte order of the names.
constexpr std::array<const harness::TestEntry*, 2> rows{&failing_entry, &json_entry};

}  // namespace

int main(int argc, char** argv) {
  harness::run(argc, argv, rows);
  return 0;
}
