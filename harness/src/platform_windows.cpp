// Windows: nothing for missing standard handles, the UTF-16 command line split by the rules of
// CommandLineToArgvW (without shell32.dll, which a program start under Wine pays for twice over),
// environment variables read as UTF-16, and the active processors of all processor groups.
#include <windows.h>

#include "platform.hpp"
#include "base/utf16.hpp"
#include "base/windows_command_line.hpp"

namespace harness::internal {

// Handles are not numbered slots that a later open can take, so a missing one stays missing.
void open_missing_standard_streams() {}

std::vector<std::string> process_arguments(int /*argc*/, char** /*argv*/) {
  return base::this_process_arguments();
}

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = base::to_utf16(name);
  // The first call gives the size with the terminating NUL (1 for a variable set to the empty
  // text), or 0 when the variable is not set.
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (length >= needed) return std::nullopt;  // it changed in between; the harness reads once
  value.resize(length);
  return base::to_utf8(value);
}

unsigned processor_count() {
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active > 0) return static_cast<unsigned>(active);
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

}  // namespace harness::internal
