// The exit status of a run.
#include "exit_status.hpp"

namespace harness::internal {

int exit_status(const RunSummary& summary, bool write_failed) {
  return summary.passed() && !write_failed ? 0 : failure_status;
}

}  // namespace harness::internal
