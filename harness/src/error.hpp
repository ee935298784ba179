// The harness's operating-system calls fail with the lowest layer's Error.
#pragma once

#include "base/error.hpp"

namespace harness::internal {

using Error = base::Error;

}  // namespace harness::internal
