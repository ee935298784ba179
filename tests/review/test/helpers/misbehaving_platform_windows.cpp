// Windows: TerminateProcess on itself; GetCurrentProcessId.
#include <windows.h>

#include "helpers/misbehaving_platform.hpp"

namespace review::test {

void end_abruptly() {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(abrupt_end_code));
  ExitProcess(99);
}

unsigned long process_id() { return GetCurrentProcessId(); }

}  // namespace review::test
