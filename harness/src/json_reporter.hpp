// The JSON event stream of --json: one object per line on standard output, each written as it
// happens, in place of the console report.
#pragma once

#include <map>

#include <optional>
#include <span>
#include <string>

#include "error.hpp"
#include "reporter.hpp"
#include "selection.hpp"
#include "sink.hpp"

namespace harness::internal {

struct JsonStyle {
  bool show_output = false;  // passed tests carry their output too
  // Without capture a failure message and its notes also go to standard error, as they do
  // without --json.
  bool capture = true;
};

class JsonReporter final : public Reporter {
 public:
  JsonReporter(Sink& sink, JsonStyle style) : sink_(sink), style_(style) {}

  void run_started(const RunStart& start) override;
  void test_started(std::size_t position, const TestEntry& entry) override;
  void test_ended(std::size_t position, const TestEntry& entry, const TestResult& result) override;
  void test_running_long(const TestEntry& entry, std::chrono::milliseconds running_for) override;
  void run_finished(const RunSummary& summary) override;
  void run_interrupted(std::string_view cause) override;
  std::optional<std::string> error_line() const override;

 private:
  void write(Stream stream, std::string_view text);

  Sink& sink_;
  JsonStyle style_;
  std::optional<Error> error_;
  std::map<std::size_t, std::string_view> running_;  // names, by position in the selection
};

// The listing of --list --json: one object per selected row, then the totals.
std::string json_listing(std::span<const TestEntry> entries, const Selection& selection);

}  // namespace harness::internal
