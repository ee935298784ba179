// Windows: closing an owned handle, and the list of the handles a child inherits.
#include "base/handle.hpp"

#include <algorithm>

namespace base {

void Handle::reset(HANDLE handle) noexcept {
  // A failed close is dropped here; close() is the way to learn of it.
  if (*this) static_cast<void>(CloseHandle(handle_));
  handle_ = handle;
}

std::expected<void, Error> Handle::close(std::string operation) {
  if (!*this) {
    // Nothing to close counts as success, and whatever value stood for empty becomes null.
    handle_ = nullptr;
    return {};
  }
  if (CloseHandle(release())) return {};
  return std::unexpected(last_system_error(std::move(operation)));
}

InheritedHandles::InheritedHandles(std::vector<HANDLE> handles) {
  for (const HANDLE handle : handles) {
    // Handles {A, null, B, A} end as {A, B}, in first-seen order.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) {
      handles_.push_back(handle);
    }
  }
}

InheritedHandles::~InheritedHandles() {
  // Only a list that was initialized may be deleted, not bare storage.
  if (ready_) DeleteProcThreadAttributeList(list());
}

LPPROC_THREAD_ATTRIBUTE_LIST InheritedHandles::list() {
  return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
}

std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, Error> InheritedHandles::make(
    const std::string& operation) {
  SIZE_T size = 0;
  // Called without a list, this fails by design and just reports the bytes needed.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage_.resize(size);
  if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
    return std::unexpected(last_system_error(operation));
  }
  // Set before the update, so the destructor still deletes the list if that fails.
  ready_ = true;
  // The list keeps a pointer to the handles_ array, which must stay unchanged while the list is in
  // use.
  if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                 sizeof(HANDLE) * handles_.size(), nullptr, nullptr)) {
    return std::unexpected(last_system_error(operation));
  }
  return list();
}

}  // namespace base
