// The review program on Windows ended from outside while its tools run. Killed outright, it
// cannot end them itself; the job object they run in ends them when its last handle, the
// program's, closes. (Ctrl+C and Ctrl+Break need a console shared with the program, which a test
// run without one cannot give it.)
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "child_process.hpp"
#include "e2e_test_base.hpp"
#include "environment.hpp"
#include "programs.hpp"

namespace review::e2e {
namespace {

class Callers : public ReviewProgram {
 protected:
  void SetUp() override {
    set_temp_directory(original_temp());
    ReviewProgram::SetUp();
  }

  void TearDown() override {
    set_environment("MG_FAKE_TOOL_WAIT_MS", "");
    set_environment("MG_FAKE_TOOL_STARTED", "");
    ReviewProgram::TearDown();
  }

  // The process ids of the fake tools that have started, as each recorded it.
  std::vector<DWORD> started_tools(std::size_t expected) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      std::vector<DWORD> pids;
      for (const auto& entry : std::filesystem::directory_iterator(dir / "started")) {
        pids.push_back(static_cast<DWORD>(std::stoul(entry.path().filename().string())));
      }
      if (pids.size() >= expected || std::chrono::steady_clock::now() > give_up) return pids;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_F(Callers, ToolsDoNotOutliveAProgramKilledOutright) {
  // A tool that is not ended waits its minute out and then exits with 7.
  set_fake_tool("", 7);
  std::filesystem::create_directory(dir / "started");
  set_environment("MG_FAKE_TOOL_STARTED", path_to_utf8(dir / "started"));
  set_environment("MG_FAKE_TOOL_WAIT_MS", "60000");

  testkit::ChildRequest request;
  request.program = path_to_utf8(review_against_fake_tool());
  request.working_directory = dir;
  request.stdout_stream = request.stderr_stream = testkit::Stream::null_device;
  std::expected<testkit::Child, base::Error> program = testkit::start_child(request);
  ASSERT_TRUE(program.has_value()) << program.error().message();
  const std::vector<DWORD> pids = started_tools(2);
  ASSERT_EQ(pids.size(), 2u) << "the tools did not start";
  std::vector<HANDLE> tools;
  for (const DWORD pid : pids) {
    const HANDLE tool = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(tool, nullptr) << pid;
    tools.push_back(tool);
  }

  ASSERT_TRUE(program->kill(9).has_value());
  ASSERT_TRUE(program->wait().has_value());
  for (const HANDLE tool : tools) {
    WaitForSingleObject(tool, INFINITE);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(tool, &code));
    EXPECT_NE(code, 7u) << "a tool ran on after the program was killed";
    CloseHandle(tool);
  }
}

// Ctrl+Break, sent to the program's own process group as a console sends it: the tools, which
// share the program's console and group, are ended, the program says which tests were running
// and ends as the event ends a console program.
TEST_F(Callers, CtrlBreakEndsTheToolsAndTheProgram) {
  // Run without a console (as under CTest), the test makes one for the program to share.
  if (GetConsoleWindow() == nullptr) AllocConsole();
  set_fake_tool("", 7);
  std::filesystem::create_directory(dir / "started");
  set_environment("MG_FAKE_TOOL_STARTED", path_to_utf8(dir / "started"));
  set_environment("MG_FAKE_TOOL_WAIT_MS", "60000");

  testkit::ChildRequest request;
  request.program = path_to_utf8(review_against_fake_tool());
  request.working_directory = dir;
  request.stdin_stream = request.stdout_stream = testkit::Stream::inherited;
  request.own_group = true;
  std::expected<testkit::Child, base::Error> program = testkit::start_child(request);
  ASSERT_TRUE(program.has_value()) << program.error().message();
  const std::vector<DWORD> pids = started_tools(2);
  ASSERT_EQ(pids.size(), 2u) << "the tools did not start";
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(program->id()))) {
    const DWORD error = GetLastError();
    GTEST_SKIP() << "no console to send Ctrl+Break through (error " << error << ")";
  }
  const std::expected<testkit::ChildRun, base::Error> run = program->wait();
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_TRUE(run->exit_code.has_value());
  EXPECT_EQ(static_cast<std::uint32_t>(*run->exit_code), 0xC000013AU);
  EXPECT_EQ(run->err, "interrupted by Ctrl+Break; tests still running: " + std::string(json_test_name) +
                          ", " + std::string(text_test_name) + "\n");
}

}  // namespace
}  // namespace review::e2e
