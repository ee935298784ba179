// Windows: TerminateProcess on itself.
#include <windows.h>

#include "helpers/misbehaving_platform.hpp"

namespace review::test {

void end_abruptly() {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(abrupt_end_code));
  ExitProcess(99);
}

}  // namespace review::test
