// Windows: TerminateProcess on itself, and CreateProcessW with this process's standard handles,
// which run_tool made inheritable, so the copy holds the same pipes, or with the null device.
#include <windows.h>

#include "helpers/misbehaving_platform.hpp"

namespace review::test {

namespace {

std::wstring wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

}  // namespace

void end_abruptly() {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(abrupt_end_code));
  ExitProcess(99);
}

bool start_background_copy(const std::string& self, const std::vector<std::string>& arguments,
                           Streams streams) {
  // The tests pass no quote characters and no trailing backslashes, so quoting each argument
  // whole is enough.
  std::wstring line = L"\"" + wide(self) + L"\"";
  for (const std::string& argument : arguments) line += L" \"" + wide(argument) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE null_device = INVALID_HANDLE_VALUE;
  if (streams == Streams::null_device) {
    // This process's own handles are inheritable (run_tool made them so): not any more, so that
    // only the null device reaches the copy.
    for (const HANDLE own : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                              nullptr);
    if (null_device == INVALID_HANDLE_VALUE) return false;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  }
  PROCESS_INFORMATION process{};
  const std::wstring program = wide(self);
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace review::test
