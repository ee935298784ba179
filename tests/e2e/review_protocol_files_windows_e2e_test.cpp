// The protocol files and the report's place on Windows: device names, which are neither touched
// nor taken for a marker file, and judged before the run as the report's writer will find them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/escape.hpp"
#include "environment.hpp"
#include "protocol_files_e2e.hpp"

namespace review::e2e {
namespace {

TEST_F(ProtocolFilesRun, ADeviceNameIsNeverThePrematureExitFileAndIsNotOpenedAsTheStatusFile) {
  set_fake_tool(good_prompt, 0);
  for (const char* device : {"NUL", "CON", "wdir\\NUL"}) {
    expect_premature_exit_refused(device, "a device");
  }
  for (const char* device : {"NUL", "CON"}) {
    set_environment("TEST_SHARD_STATUS_FILE", device);
    const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << device << got.stderr_bytes.view();
  }
}

// A device name is judged before the run as the report's writer will find it at the end: what it
// cannot open (under Wine, CON without a console, and "wdir\NUL" while wdir is missing) is
// refused before any test case runs, never after the run; what it can open is written.
TEST_F(ProtocolFilesRun, AJunitDeviceNameIsRefusedBeforeTheRunOrWritten) {
  set_fake_tool(good_prompt, 0);
  for (const char* device : {"NUL", "CON", "wdir\\NUL", "nul"}) {
    const ToolRun got = run(review_against_fake_tool(),
                            {"--exact", std::string(text_test_name), "--junit", device});
    const std::string err(got.stderr_bytes.view());
    if (got.exit_code == std::optional<std::int32_t>(0)) {
      EXPECT_EQ(err, "") << device;
      continue;
    }
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << device;
    EXPECT_EQ(got.stdout_bytes.view(), "") << device << ": refused before any test case runs";
    EXPECT_TRUE(err.starts_with("error: cannot write the JUnit report " +
                                base::quote_text(device, '\'') + ", named by --junit: "))
        << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "wdir"));
  }
}

}  // namespace
}  // namespace review::e2e
