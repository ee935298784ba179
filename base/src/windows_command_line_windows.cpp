// This process's arguments, from its UTF-16 command line.
#include <windows.h>

#include "base/utf16.hpp"
#include "base/windows_command_line.hpp"

namespace base {

std::vector<std::string> this_process_arguments() {
  std::vector<std::string> args = split_windows_command_line(to_utf8(GetCommandLineW()));
  if (args.front().empty()) {
    // Started with an empty command line: the name is the program's own path, as
    // CommandLineToArgvW gives it. 32767 characters is the longest path the system has.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length > 0 && length < path.size()) {
      path.resize(length);
      args.front() = to_utf8(path);
    }
  }
  return args;
}

}  // namespace base
