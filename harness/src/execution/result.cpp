// What a failed test said about its end, as every report shows it, and the exit status of a run.
#include "execution/result.hpp"

namespace harness::internal {

std::string failure_report(const TestResult& result) {
  std::string text = result.failure_message;
  for (const FailureNote& note : result.notes) {
    text += "--- ";
    text += note.title;
    text += " ---\n";
    text += note.text;
    if (!note.text.ends_with('\n')) text += '\n';
  }
  return text;
}

int exit_status(const RunSummary& summary, bool write_failed) {
  return summary.passed() && !write_failed ? 0 : failure_status;
}

}  // namespace harness::internal
