// The file layer's seam for tests that make a close fail (set_close_fault in base/files.hpp).
#pragma once

#include <cstdint>
#include <string>

namespace base::internal {

// The error that a test has the close of the file at `path` report, or 0 for the system's own.
std::int64_t injected_close_error(const std::string& path);

}  // namespace base::internal
