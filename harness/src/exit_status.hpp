// The one place where the run's end becomes the process's exit status.
#pragma once

#include "result.hpp"

namespace harness::internal {

inline constexpr int failure_status = 101;

// 0 when the run got to its end with no failed test and everything could be written; 101 otherwise.
int exit_status(const RunSummary& summary, bool write_failed);

}  // namespace harness::internal
