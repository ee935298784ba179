// The exit status of a run.
#include "exit_status.hpp"

namespace harness::internal {

int exit_status(const RunSummary& summary, bool write_failed) {
  if (!summary.complete || write_failed || summary.counts.failed > 0) return failure_status;
  return 0;
}

}  // namespace harness::internal
