// The protocol files and the report's place on Windows: device names, which are neither touched
// nor taken for a marker file, and judged before the run as the report's writer will find them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "environment.hpp"
#include "protocol_files_e2e.hpp"

namespace review::e2e {
namespace {

TEST_F(ProtocolFilesRun, ADeviceNameIsNeverThePrematureExitFileAndIsNotOpenedAsTheStatusFile) {
  set_fake_tool(good_prompt, 0);
  for (const char* device : {"NUL", "CON", "nul.txt"}) {
    expect_premature_exit_refused(device, "a device");
  }
  for (const char* device : {"NUL", "CON"}) {
    set_environment("TEST_SHARD_STATUS_FILE", device);
    const ToolRun got = run_only(review_against_fake_tool(), text_test_name);
    EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(0)) << device << got.stderr_bytes.view();
  }
}

}  // namespace
}  // namespace review::e2e
