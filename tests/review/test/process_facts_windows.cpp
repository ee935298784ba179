// Windows: the kernel's count of this process's handles; TerminateProcess sets the exit code.
#include <windows.h>

#include <bit>
#include <stdexcept>

#include "helpers/misbehaving_platform.hpp"
#include "process_facts.hpp"

namespace review::test {

std::size_t open_handle_count() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) {
    throw std::runtime_error("GetProcessHandleCount failed");
  }
  return count;
}

std::optional<std::int32_t> exit_code_after_abrupt_end() {
  return std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(abrupt_end_code));
}

}  // namespace review::test
