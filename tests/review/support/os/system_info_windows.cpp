// Windows: GetCurrentProcessId, GetSystemTimePreciseAsFileTime and GetTempPath2W where the system
// has it (looked up by name, since older systems and Wine lack it), else GetTempPathW;
// GetModuleFileNameW for the program's own file.
#include <windows.h>

#include <string>

#include "support/os/epoch_nanos.hpp"
#include "support/os/system_info.hpp"

namespace review {

namespace {

using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

GetTempPathFunction find_get_temp_path() {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel32 != nullptr ? GetProcAddress(kernel32, "GetTempPath2W") : nullptr;
  if (found == nullptr) return &GetTempPathW;
  // FARPROC has no parameters; going through void(*)() is the accepted way to retype it.
  return reinterpret_cast<GetTempPathFunction>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

std::expected<U128, base::Error> clock_nanos_since_epoch() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return nanos_since_epoch_from_filetime(static_cast<std::int64_t>(ticks));
}

U128 clock_step() { return 100; }

std::expected<std::filesystem::path, base::Error> temp_directory() {
  static const GetTempPathFunction get_temp_path = find_get_temp_path();
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = get_temp_path(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0)
      return std::unexpected(base::last_system_error("find the temporary directory"));
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    // Too small: length is the size needed, terminating null included.
    buffer.assign(length, L'\0');
  }
}

std::expected<std::filesystem::path, base::Error> own_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::unexpected(base::last_system_error("find the program's own file"));
    // A name that fills the buffer may have been cut short: try again with a larger one.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.assign(buffer.size() * 2, L'\0');
  }
}

}  // namespace review
