// run_tool and quoting on Windows only: 32-bit exit codes read as signed, the tool's job, a
// deadline that terminates it, and the system's own CommandLineToArgvW agreeing with our quoting.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "helper_path.hpp"
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/windows_command_line.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

TEST(RunToolWindows, ExitCodeIsTheThirtyTwoBitsTakenAsSigned) {
  test_scratch::ScratchDirectory temp;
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
  test_scratch::ScratchDirectory temp;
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
  test_scratch::ScratchDirectory temp;
  const auto got = try_run_tool(test::helper_program(), temp.path(), Args{"job"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->stdout_bytes.view(), "in a job");
}

// At its deadline the tool's own job is terminated, with exit code 1.
TEST(RunToolWindows, AToolEndedAtItsDeadlineEndsWithItsJob) {
  test_scratch::ScratchDirectory temp;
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

std::vector<std::string> system_parse(const std::string& line) {
  const auto wide = base::to_utf16_exact(line);
  if (!wide) return {};
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(wide->c_str(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(base::to_utf8(parsed[i]));
  LocalFree(parsed);
  return args;
}

TEST(WindowsCommandLineOnWindows, CommandLineToArgvWReadsBackEveryArgument) {
  const Args arguments = {"review", "", " ", "a b", "\t", "\"", "a\"b", "\\", "a\\", "a\\\\",
                          "\\\"", "a\\\"b", "a\\\\\"b c", "C:\\Program Files\\x\\",
                          "\xC3\xBC" "ber", "\xE6\x97\xA5 \xF0\x9F\x99\x82"};
  const std::string program = "C:\\Program Files\\m g\\mossgate.exe";
  const auto line = windows_command_line(program, arguments);
  ASSERT_TRUE(line.has_value());
  Args expected{program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(system_parse(*line), expected) << *line;
}

}  // namespace
}  // namespace review
