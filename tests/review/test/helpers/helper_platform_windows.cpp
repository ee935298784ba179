// Windows: the C runtime's streams translate line ends unless set to binary, and its argv is in
// the ANSI code page; the arguments are read as UTF-16 from the system instead.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "base/windows_command_line.hpp"
#include "helpers/helper_platform.hpp"

namespace review::test {

void binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> utf8_arguments(int, char**) {
  return base::this_process_arguments();
}

std::string open_descriptors() { return {}; }

bool in_job() {
  BOOL result = FALSE;
  return IsProcessInJob(GetCurrentProcess(), nullptr, &result) && result;
}

bool handle_names_file(std::uint64_t value, const std::string& name) {
  const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags)) return false;
  std::wstring path(4096, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  if (length == 0 || length >= path.size()) return false;
  path.resize(length);
  const std::wstring wide_name(name.begin(), name.end());  // the tests' names are ASCII
  return path.size() >= wide_name.size() &&
         path.compare(path.size() - wide_name.size(), wide_name.size(), wide_name) == 0;
}

}  // namespace review::test
