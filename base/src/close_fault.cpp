// The close fault that a test installs, kept under a lock: a test sets it on one thread, and the
// file layer may close a file on another.
#include "close_fault.hpp"

#include <mutex>
#include <utility>

#include "base/files.hpp"

namespace base {
namespace {

std::mutex fault_lock;

CloseFault& installed_fault() {
  static CloseFault fault;
  return fault;
}

}  // namespace

void set_close_fault(CloseFault fault) {
  const std::scoped_lock lock(fault_lock);
  installed_fault() = std::move(fault);
}

namespace internal {

std::int64_t injected_close_error(const std::string& path) {
  const std::scoped_lock lock(fault_lock);
  const CloseFault& fault = installed_fault();
  return fault ? fault(path) : 0;
}

}  // namespace internal
}  // namespace base
