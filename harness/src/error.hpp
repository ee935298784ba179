// The error that the harness's operating-system layer returns: what was being done and the
// system's own description of why it failed.
#pragma once

#include <string>

namespace harness::internal {

struct Error {
  std::string doing;        // e.g. "write to standard output"
  std::string description;  // the system's text, e.g. "No space left on device"
};

}  // namespace harness::internal
