// Windows: TerminateProcess on itself, and CreateProcessW with this process's standard handles,
// which run_tool made inheritable, so the copy holds the same pipes.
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

bool start_background_copy(const std::string& self, const std::vector<std::string>& arguments) {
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
  PROCESS_INFORMATION process{};
  const std::wstring program = wide(self);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace review::test
