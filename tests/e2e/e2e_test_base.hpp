// What the end-to-end tests share: a fresh directory per test, kept when the test fails, that
// also serves the program as its temporary directory (so that its scratch roots can be found),
// running a program there, and setting what the fake tool prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "environment.hpp"
#include "programs.hpp"
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/path_text.hpp"

namespace review::e2e {

inline constexpr std::string_view text_test_name = "review_prints_prompt_and_exits_zero";
inline constexpr std::string_view json_test_name =
    "review_json_carries_schema_version_findings_and_agent_prompt";

// What a tool that reviews well prints: everything the text report test looks for.
inline const std::string good_prompt =
    "# Tag placement review\n"
    "\n"
    "REQ-A-001 \xE2\x80\x94 Authenticate the user\n"
    "  impl  src/auth.rs:1\n"
    "\n"
    "## How to report back\n";

using testkit::read_file;

class ReviewProgram : public ::testing::Test {
 protected:
  // The system's temporary directory before any test pointed it elsewhere: the tests of one
  // process run one after another, and each test's directory is gone after it passed.
  static const std::filesystem::path& original_temp() {
    static const std::filesystem::path original = std::filesystem::temp_directory_path();
    return original;
  }

  // Made before SetUp points the temporary directory into it; kept when the test fails.
  const testkit::ScratchDirectory scratch{testkit::ScratchDirectory::Keep::on_failure};
  std::filesystem::path dir = scratch.path();
  std::filesystem::path temp = dir / "tmp";

  void SetUp() override {
    static_cast<void>(original_temp());
    std::filesystem::create_directories(temp);
    set_temp_directory(temp);
  }
  void TearDown() override { set_temp_directory(original_temp()); }

  // Runs the program with the harness arguments given, in the test's directory.
  ToolRun run(const std::filesystem::path& program, const std::vector<std::string>& args = {}) {
    auto got = try_run_tool(program, dir, args);
    if (!got) {
      ADD_FAILURE() << got.error().message();
      return {};
    }
    return std::move(*got);
  }

  // Runs only the named test case of the program.
  ToolRun run_only(const std::filesystem::path& program, std::string_view test_name) {
    return run(program, {"--exact", std::string(test_name)});
  }

  std::vector<std::filesystem::path> scratch_roots() const {
    std::vector<std::filesystem::path> roots;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
      if (path_to_utf8(entry.path().filename()).starts_with("mg-review-int-")) {
        roots.push_back(entry.path());
      }
    }
    return roots;
  }

  // One scratch root per test case that ran, each holding the review fixture.
  void expect_fixture_left_on_disk(std::size_t test_cases = 1) const {
    const auto roots = scratch_roots();
    ASSERT_EQ(roots.size(), test_cases);
    for (const auto& root : roots) {
      EXPECT_EQ(std::filesystem::file_size(root / "mossgate.toml"), 116u) << root;
      EXPECT_EQ(std::filesystem::file_size(root / "src" / "auth.rs"), 32u) << root;
    }
  }

  // Has the fake tool print `out` and end with `code`.
  void set_fake_tool(std::string_view out, int code, std::string_view err = {}) {
    write(dir / "tool-stdout", out);
    set_environment("MG_FAKE_TOOL_STDOUT", path_to_utf8(dir / "tool-stdout"));
    write(dir / "tool-stderr", err);
    set_environment("MG_FAKE_TOOL_STDERR", path_to_utf8(dir / "tool-stderr"));
    set_environment("MG_FAKE_TOOL_EXIT", std::to_string(code));
    set_environment("MG_FAKE_TOOL_ARGS", path_to_utf8(dir / "tool-args"));
  }

  // The arguments the fake tool was last given, one per line.
  std::string fake_tool_arguments() const { return read_file(dir / "tool-args"); }

  static void write(const std::filesystem::path& path, std::string_view bytes) {
    testkit::write_file(path, bytes);
  }
};

inline bool contains(const ToolRun& run, std::string_view text) {
  return run.stdout_bytes.view().contains(text);
}

// How often `part` occurs in `text`, without overlaps.
inline std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace review::e2e
