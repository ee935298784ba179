// Windows: a console control handler, which the system runs on a thread of its own, so it may do
// the work itself. The tools share this program's console and so have had the same Ctrl+C or
// Ctrl+Break; those still running after the grace are ended with TerminateProcess. The handler
// then passes the event on, and the system's default handler ends the program as the event
// would have (STATUS_CONTROL_C_EXIT).
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "support/process/interruption.hpp"
#include "support/process/running_tools.hpp"

namespace review {

namespace {

// Set once, before the watch starts, and only read after.
InterruptionReport report_to = nullptr;

constexpr std::chrono::milliseconds interruption_grace{2000};
constexpr UINT control_c_exit = 0xC000013AU;

HANDLE as_handle(ToolId tool) { return reinterpret_cast<HANDLE>(tool); }

void ask(ToolId) {}
void force(ToolId tool) { TerminateProcess(as_handle(tool), control_c_exit); }
bool ended(ToolId tool) { return WaitForSingleObject(as_handle(tool), 0) == WAIT_OBJECT_0; }
constexpr ToolControl windows_control{&ask, &force, &ended};

void write_line(std::string_view line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  while (!line.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    line.remove_prefix(written);
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  std::string_view cause;
  if (event == CTRL_C_EVENT) {
    cause = "Ctrl+C";
  } else if (event == CTRL_BREAK_EVENT) {
    cause = "Ctrl+Break";
  } else {
    return FALSE;
  }
  static std::atomic<bool> handled{false};
  // A second event while the first is being handled waits for the end the first one brings.
  if (handled.exchange(true)) {
    Sleep(INFINITE);
  }
  const std::vector<std::string_view> tests = end_running_tools(windows_control, interruption_grace);
  if (report_to != nullptr) report_to(cause);
  write_line(interruption_line(cause, tests));
  return FALSE;
}

}  // namespace

void watch_for_interruption(InterruptionReport report) {
  static std::once_flag once;
  std::call_once(once, [report] {
    report_to = report;
    SetConsoleCtrlHandler(&on_console_event, TRUE);
  });
}

}  // namespace review
