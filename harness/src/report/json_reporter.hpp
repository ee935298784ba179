// The JSON event stream of --json: one object per line on standard output, each written as it
// happens, in place of the console report; under --list, one object per selected test.
#pragma once

#include <map>
#include <span>
#include <string_view>

#include "report/streaming_reporter.hpp"

namespace harness::internal {

struct JsonStyle {
  bool show_output = false;  // passed tests carry their output too
  // Without capture a failure message and its notes also go to standard error, as they do
  // without --json.
  bool capture = true;
};

class JsonReporter final : public StreamingReporter {
 public:
  // The properties are the program's, which outlive the reporter.
  JsonReporter(Sink& sink, JsonStyle style, std::span<const RunProperty> properties = {})
      : StreamingReporter(sink, style.capture), style_(style), properties_(properties) {}

  // One object per selected row, then the totals.
  void tests_listed(std::span<const TestEntry* const> selected) override;
  void run_started(const RunStart& start) override;
  void test_started(std::size_t selection_index, const TestEntry& entry) override;
  void test_ended(std::size_t selection_index, const TestEntry& entry,
                  const TestResult& result) override;
  void test_running_long(const TestEntry& entry, std::chrono::milliseconds running_for) override;
  void test_notice(const TestEntry& entry, std::string_view text) override;
  void run_finished(const RunSummary& summary) override;
  void run_interrupted(std::string_view cause) override;

 private:
  JsonStyle style_;
  std::span<const RunProperty> properties_;
  std::map<std::size_t, std::string_view> running_;  // names, by selection index
};

}  // namespace harness::internal
