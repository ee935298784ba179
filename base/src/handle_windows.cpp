// Windows: closing an owned handle.
#include "base/handle.hpp"

namespace base {

void Handle::reset(HANDLE handle) noexcept {
  if (*this) static_cast<void>(CloseHandle(handle_));
  handle_ = handle;
}

std::expected<void, Error> Handle::close(std::string operation) {
  if (!*this) {
    handle_ = nullptr;
    return {};
  }
  if (CloseHandle(release())) return {};
  return std::unexpected(last_system_error(std::move(operation)));
}

}  // namespace base
