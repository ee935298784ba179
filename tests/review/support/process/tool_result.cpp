// stdout_text: the one decoding of a run's standard output that the checks read.
#include "support/process/tool_result.hpp"

#include "base/utf8.hpp"

namespace review {

std::string stdout_text(const ToolRun& run) {
  return base::decode_utf8_lossy(run.stdout_bytes.view());
}

}  // namespace review
