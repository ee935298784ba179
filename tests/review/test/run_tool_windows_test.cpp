// run_tool on Windows only: 32-bit exit codes read as signed, the tool's job, and a deadline that
// terminates it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "helper_path.hpp"
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

TEST(RunToolWindows, ExitCodeIsTheThirtyTwoBitsTakenAsSigned) {
  testkit::ScratchDirectory temp;
  for (const auto& [given, expected] : std::vector<std::pair<std::string, std::int32_t>>{
           {"-1", -1}, {"255", 255}, {"256", 256}, {"-2147483648", -2147483647 - 1}}) {
    const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"exit", given});
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(expected)) << given;
  }
}

// A handle that this program holds as inheritable (as one it inherited from its caller would be)
// does not reach the tool: the tool is given exactly its three handles.
TEST(RunToolWindows, ToolInheritsNoHandleButItsStandardThree) {
  testkit::ScratchDirectory temp;
  const std::string name = "inheritable-" + std::to_string(GetCurrentProcessId());
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW((temp.path() / name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  &inheritable, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const auto value = std::to_string(reinterpret_cast<std::uintptr_t>(file));
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"handle", value, name});
  CloseHandle(file);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stdout_bytes.view(), "not open");
}

// The tool runs in a job object, which ends it when this program ends, however that happens.
TEST(RunToolWindows, ToolRunsInAJob) {
  testkit::ScratchDirectory temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"job"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stdout_bytes.view(), "in a job");
}

// At its deadline the tool's own job is terminated, with exit code 1.
TEST(RunToolWindows, AToolEndedAtItsDeadlineEndsWithItsJob) {
  testkit::ScratchDirectory temp;
  const RunDeadline deadline{
      std::chrono::steady_clock::now() + std::chrono::milliseconds(MG_TOOL_PRINTS_WITHIN_MS),
      std::chrono::milliseconds(2000)};
  const auto got =
      try_run_tool(test::helper_program(), temp.path(), Args{"hang", "out", "err"}, deadline);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(1));
  EXPECT_EQ(got->termination_signal, std::nullopt);
  EXPECT_EQ(got->stdout_bytes.view(), "out");
}

}  // namespace
}  // namespace review
