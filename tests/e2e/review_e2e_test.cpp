// The review program run as a user runs it: no arguments, its report on standard output and its
// exit status. Against the built mossgate it passes; built against a fake tool it fails with the
// text report test's messages; with no tool at its path it fails at the start of the tool and
// leaves the fixture on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_test_base.hpp"

namespace review::e2e {
namespace {

constexpr std::string_view exit_message = "review with no deterministic findings should exit 0";
const std::vector<std::string> fragment_messages = {
    "assertion failed: stdout.contains(\"Tag placement review\")",
    "assertion failed: stdout.contains(\"REQ-A-001 \xE2\x80\x94 Authenticate the user\")",
    "assertion failed: stdout.contains(\"impl  src/auth.rs:1\")",
    "assertion failed: stdout.contains(\"How to report back\")",
};


TEST_F(ReviewProgram, PassesAgainstTheBuiltMossgate) {
  const ToolRun got = run(review_program());
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << report << got.stderr_bytes.view();
  EXPECT_TRUE(contains(got, "test " + std::string(text_test_name) + " ... ok")) << report;
  EXPECT_TRUE(contains(got, "test " + std::string(json_test_name) + " ... ok")) << report;
  EXPECT_TRUE(contains(got, " 2 passed, 0 failed,")) << report;
  expect_fixture_left_on_disk(2);
}

// The text that the fake tool prints when it plays the real one well.

struct FakeCase {
  const char* name;
  std::string out;
  int exit_code;
  std::string err;
  int failing_fragment;  // 0: the test passes; 1..4: the fragment whose message it fails with
};

void PrintTo(const FakeCase& c, std::ostream* out) { *out << c.name; }

const FakeCase fake_cases[] = {
    {"plays_the_tool_well", good_prompt, 0, "", 0},
    {"fragments_in_reverse_order_inside_longer_lines",
     "see How to report back.\nat impl  src/auth.rs:1 here\nREQ-A-001 \xE2\x80\x94 Authenticate the user!\n"
     "xTag placement reviewx",
     0, "", 0},
    {"noise_on_standard_error", good_prompt, 0, std::string(200000, 'e') + "error: ignore me\n", 0},
    {"lower_case_title", "# tag placement review\nREQ-A-001 \xE2\x80\x94 Authenticate the user\n"
                         "impl  src/auth.rs:1\nHow to report back\n", 0, "", 1},
    {"hyphen_for_the_em_dash", "Tag placement review\nREQ-A-001 - Authenticate the user\n"
                               "impl  src/auth.rs:1\nHow to report back\n", 0, "", 2},
    {"en_dash_for_the_em_dash", "Tag placement review\nREQ-A-001 \xE2\x80\x93 Authenticate the user\n"
                                "impl  src/auth.rs:1\nHow to report back\n", 0, "", 2},
    {"em_dash_in_a_single_byte_code_page", "Tag placement review\nREQ-A-001 \x97 Authenticate the user\n"
                                           "impl  src/auth.rs:1\nHow to report back\n", 0, "", 2},
    {"one_blank_after_impl", "Tag placement review\nREQ-A-001 \xE2\x80\x94 Authenticate the user\n"
                             "impl src/auth.rs:1\nHow to report back\n", 0, "", 3},
    {"backslash_in_the_path", "Tag placement review\nREQ-A-001 \xE2\x80\x94 Authenticate the user\n"
                              "impl  src\\auth.rs:1\nHow to report back\n", 0, "", 3},
    {"lacking_fragments_two_and_four", "Tag placement review\nimpl  src/auth.rs:1\n", 0, "", 2},
    {"no_output_at_all", "", 0, "", 1},
};

class AgainstAFakeTool : public ReviewProgram, public ::testing::WithParamInterface<FakeCase> {};

TEST_P(AgainstAFakeTool, PassesOrFailsWithTheFirstMissingFragment) {
  const FakeCase& c = GetParam();
  set_fake_tool(c.out, c.exit_code, c.err);
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  if (c.failing_fragment == 0) {
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << report;
    EXPECT_TRUE(contains(got, " 1 passed, 0 failed,")) << report;
  } else {
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
    EXPECT_TRUE(contains(got, " 0 passed, 1 failed,")) << report;
    EXPECT_TRUE(contains(got, "failed tests:\n    " + std::string(text_test_name) + "\n")) << report;
    // Only the first missing fragment is reported.
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(contains(got, fragment_messages[static_cast<std::size_t>(i - 1)]), i == c.failing_fragment)
          << "fragment " << i << "\n" << report;
    }
    // The failure names the source line and column of the failed check.
    EXPECT_TRUE(contains(got, "review_prints_prompt.cpp:")) << report;
  }
  EXPECT_FALSE(contains(got, exit_message)) << report;
  expect_fixture_left_on_disk();
}

INSTANTIATE_TEST_SUITE_P(Outputs, AgainstAFakeTool, ::testing::ValuesIn(fake_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct ExitCase {
  int code;
  const char* shown;
};

class ExitCodeOfAFakeTool : public ReviewProgram, public ::testing::WithParamInterface<ExitCase> {};

// A wrong exit code ends the test before the output is searched, and the report shows the
// actual code and then the expected one.
TEST_P(ExitCodeOfAFakeTool, FailsTheExitCheckShowingTheActualCode) {
  set_fake_tool(good_prompt, GetParam().code);
  const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_TRUE(contains(got, exit_message)) << report;
  const std::string actual = "actual:   " + std::string(GetParam().shown);
  const auto at = report.find(actual);
  const auto expected = report.find("expected: Some(0)");
  EXPECT_NE(at, std::string::npos) << report;
  EXPECT_NE(expected, std::string::npos) << report;
  EXPECT_LT(at, expected) << report;
  for (const std::string& message : fragment_messages) EXPECT_FALSE(contains(got, message)) << report;
  expect_fixture_left_on_disk();
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeOfAFakeTool,
                         ::testing::Values(ExitCase{1, "Some(1)"}, ExitCase{2, "Some(2)"},
                                           ExitCase{101, "Some(101)"}),
                         [](const auto& param_info) { return "exit_" + std::to_string(param_info.param.code); });

// Both test cases fail at the start of the tool, each leaving its fixture on disk.
TEST_F(ReviewProgram, MissingToolFailsAtItsStartAndLeavesTheFixture) {
  ASSERT_FALSE(std::filesystem::exists(missing_tool()));
  const ToolRun got = run(review_against_missing_tool());
  const std::string report(got.stdout_bytes.view());
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report;
  EXPECT_TRUE(contains(got, "run binary: ")) << report;
  EXPECT_FALSE(contains(got, exit_message)) << report;
  EXPECT_FALSE(contains(got, "equality check failed")) << report;
  EXPECT_TRUE(contains(got, "failed tests:\n    " + std::string(json_test_name) + "\n    " +
                                std::string(text_test_name) + "\n"))
      << report;
  EXPECT_TRUE(contains(got, " 0 passed, 2 failed,")) << report;
  expect_fixture_left_on_disk(2);
}

}  // namespace
}  // namespace review::e2e
