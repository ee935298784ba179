// What the end-to-end tests of the protocol files share: a run whose protocol settings are taken
// back after each test, and the check of a premature-exit file refused before the run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/escape.hpp"
#include "e2e_test_base.hpp"
#include "environment.hpp"

namespace review::e2e {

class ProtocolFilesRun : public ReviewProgram {
 protected:
  void TearDown() override {
    unset_environment("TEST_PREMATURE_EXIT_FILE");
    unset_environment("TEST_SHARD_STATUS_FILE");
    unset_environment("MG_FAKE_TOOL_STARTED");
    unset_environment("MG_FAKE_TOOL_WAIT_FOR");
    ReviewProgram::TearDown();
  }

  // A relative path with the platform's separator.
  static std::string native_path(std::string path) {
    for (char& c : path) {
      if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
    }
    return path;
  }

  // The run is refused with status 101 before any test case starts, with a line that names the
  // path, the setting and what is there.
  void expect_premature_exit_refused(const std::string& path, std::string_view what) {
    set_environment("TEST_PREMATURE_EXIT_FILE", path);
    const ToolRun got = run(review_against_fake_tool());
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << path;
    EXPECT_EQ(got.stdout_bytes.view(), "") << path << ": no test case runs";
    EXPECT_EQ(got.stderr_bytes.view(), "error: cannot create " + base::quote_text(path, '\'') +
                                           ", named by TEST_PREMATURE_EXIT_FILE: it is " +
                                           std::string(what) + "\n");
    EXPECT_TRUE(scratch_roots().empty()) << path;
    unset_environment("TEST_PREMATURE_EXIT_FILE");
  }
};

}  // namespace review::e2e
