// Windows: the kernel's count of this process's handles; TerminateProcess sets the exit code; a
// process's handle is signalled when it ends.
#include <windows.h>

#include <bit>
#include <cstdint>
#include <stdexcept>

#include "helpers/misbehaving_platform.hpp"
#include "process_facts.hpp"

namespace review::test {

namespace {

// Handle values are multiples of 4 and are handed out lowest free first, so those of a test
// process lie far below this.
constexpr std::uintptr_t highest_probed_handle = 1U << 16U;

std::size_t count_handles_by_probing() {
  std::size_t count = 0;
  for (std::uintptr_t value = 4; value <= highest_probed_handle; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(std::bit_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace

std::size_t open_handle_count() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) {
    throw std::runtime_error("GetProcessHandleCount failed");
  }
  // Wine answers 0 whatever is open; there the handles that exist are counted one by one.
  return count > 0 ? count : count_handles_by_probing();
}

std::optional<std::int32_t> exit_code_after_abrupt_end() {
  return std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(abrupt_end_code));
}

EndedStatus status_after_deadline(bool /*took_the_request*/) { return {1, std::nullopt}; }

void wait_for_end_of(unsigned long pid) {
  // No process by that id any more (Windows keeps one open by a handle, ended, until it closes).
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return;
  const DWORD waited = WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  if (waited != WAIT_OBJECT_0) throw std::runtime_error("WaitForSingleObject on a process failed");
}

}  // namespace review::test
