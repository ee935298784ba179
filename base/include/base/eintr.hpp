// POSIX only: a system call that a signal may cut short with EINTR, made again until it is not.
#pragma once

#include <cerrno>
#include <utility>

namespace base {

// Calls `call` until it returns something other than -1 or fails with an error other than EINTR,
// and returns that result; errno is the call's own. Not for close(2), which must not be retried.
template <class Call>
auto retry_on_eintr(Call&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace base
