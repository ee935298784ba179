// Windows only: the owner of one kernel handle (a file, pipe, process, thread, job or event),
// closed when the owner goes.
#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace base {

class Handle {
 public:
  Handle() noexcept = default;
  // Both null and INVALID_HANDLE_VALUE stand for no handle, as the system's calls return either.
  explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }

  // Gives the handle up without closing it.
  HANDLE release() noexcept {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }

  // Closes the handle held, if any, without a word on failure, and holds `handle` instead.
  void reset(HANDLE handle = nullptr) noexcept;

  // Closes the handle and reports what the system says. The owner is empty afterwards either way.
  std::expected<void, Error> close(std::string operation);

 private:
  HANDLE handle_ = nullptr;
};

// The attribute of CreateProcessW (PROC_THREAD_ATTRIBUTE_HANDLE_LIST) that limits what a child
// inherits to the handles given, so that inheritable handles this process holds for other
// reasons (or inherited itself) do not reach it. Each handle must be inheritable; a null one and a
// repeated one are left out, as the list may hold each handle once.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles);
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles();

  // The list for STARTUPINFOEXW::lpAttributeList; the error names `operation`.
  std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, Error> make(const std::string& operation);

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list();

  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  bool ready_ = false;
};

}  // namespace base
