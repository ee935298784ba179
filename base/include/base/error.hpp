// The error that every operating-system call of ours returns: what was being done, the system's
// own description of why it failed, and its error number.
#pragma once

#include <cstdint>
#include <string>

namespace base {

struct Error {
  std::string operation;    // what was being done, e.g. "run binary"
  std::string description;  // the system's description, control characters escaped
  std::int64_t code = 0;    // the system's error number (errno, GetLastError), 0 where there is none

  // The failure message: operation, ": ", description.
  std::string message() const;
};

// The system's description of an error number (errno on POSIX, GetLastError on Windows), on one
// line and with its control characters escaped, since a translation comes from outside the
// program. One implementation file per platform.
std::string system_error_text(std::int64_t code);

// An Error for the operation from an error number of the system.
Error system_error(std::string operation, std::int64_t code);

// An Error for the operation from the calling thread's last system error (errno, GetLastError).
Error last_system_error(std::string operation);

}  // namespace base
