// stdout_text: the one decoding of a run's standard output that the checks read.
#include "support/steps/tool_result.hpp"

#include "support/utf8_lossy.hpp"

namespace review {

std::string stdout_text(const ToolRun& run) { return decode_utf8_lossy(run.stdout_bytes.view()); }

}  // namespace review
