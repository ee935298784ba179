// Windows: nothing for missing standard handles, the UTF-16 command line split by the rules of
// CommandLineToArgvW (without shell32.dll, which a program start under Wine pays for twice over),
// and the active processors of all processor groups.
#include <windows.h>

#include "base/utf16.hpp"
#include "base/windows_command_line.hpp"
#include "system/platform.hpp"

namespace harness::internal {

// Handles are not numbered slots that a later open can take, so a missing one stays missing.
void open_missing_standard_streams() {}

std::vector<std::string> process_arguments(int /*argc*/, char** /*argv*/) {
  return base::this_process_arguments();
}

unsigned processor_count() {
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active > 0) return static_cast<unsigned>(active);
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

const char native_path_separator = '\\';

}  // namespace harness::internal
