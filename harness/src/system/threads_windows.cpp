// Windows threads: std::thread (Windows has no SIGPIPE, so a console write changes nothing that a
// new thread could inherit), and their names through SetThreadDescription, which takes long names.
// The naming functions are looked up at run time: Windows versions before 10 (1607) lack them.
#include <windows.h>

#include <cstdint>
#include <system_error>
#include <thread>

#include "base/utf16.hpp"
#include "system/threads.hpp"

namespace harness::internal {
namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <class Function>
Function kernel_function(const char* name) {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  // Going through a generic function pointer keeps the cast free of function-type warnings.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

class SystemThreadStarter final : public ThreadStarter {
 public:
  std::expected<Thread, std::error_code> start(std::function<void()> work) override {
    try {
      return Thread(std::thread(std::move(work)));
    } catch (const std::system_error& error) {
      return std::unexpected(error.code());
    }
  }
};

}  // namespace

ThreadStarter& system_thread_starter() {
  static SystemThreadStarter starter;
  return starter;
}

std::size_t thread_name_limit() { return SIZE_MAX; }

void set_current_thread_name(std::string_view name) {
  static const auto set_description = kernel_function<SetDescription>("SetThreadDescription");
  const std::string full_name = shorten_thread_name(name, thread_name_limit());
  if (set_description == nullptr || full_name.empty()) return;
  const std::wstring wide = base::to_utf16(full_name);
  set_description(GetCurrentThread(), wide.c_str());
}

std::optional<std::string> current_thread_name() {
  static const auto get_description = kernel_function<GetDescription>("GetThreadDescription");
  if (get_description == nullptr) return std::nullopt;
  PWSTR description = nullptr;
  if (FAILED(get_description(GetCurrentThread(), &description)) || description == nullptr) {
    return std::nullopt;
  }
  std::string name = base::to_utf8(description);
  LocalFree(description);
  return name;
}

}  // namespace harness::internal
