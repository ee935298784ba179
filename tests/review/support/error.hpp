// The error that the fixture support's operating-system layer returns: what was being done and
// the system's own description of why it failed.
#pragma once

#include <cstdint>
#include <string>

namespace review {

struct Error {
  std::string operation;    // what was being done, e.g. "run binary"
  std::string description;  // the system's description of the failure
  std::int64_t code = 0;    // the system's error number, 0 where there is none

  // The failure message: operation, ": ", description.
  std::string message() const { return operation + ": " + description; }
};

// The system's description of an error number (errno on POSIX, GetLastError on Windows).
std::string system_error_text(std::int64_t code);

// An Error for the given operation from an error number of the system.
Error system_error(std::string operation, std::int64_t code);

// An Error for the given operation from the calling thread's last system error.
Error last_system_error(std::string operation);

}  // namespace review
