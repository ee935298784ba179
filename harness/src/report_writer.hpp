// Writes the report as the run goes: a line (or a --quiet mark) per ended test, notices, and at
// the end the output sections, the failed names and the closing line. The first failed write
// is kept and everything after it is dropped, so that the run can end with that error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "harness/harness.hpp"
#include "outcome.hpp"
#include "report.hpp"
#include "sink.hpp"

namespace harness::internal {

struct ReportStyle {
  bool color = false;
  bool quiet = false;
  bool show_output = false;
};

class ReportWriter {
 public:
  ReportWriter(Sink& sink, ReportStyle style) : sink_(sink), style_(style) {}

  void write(std::string_view text);

  // One ended (or ignored) test: its line or mark, its counts and its output for the end.
  void test_ended(const TestEntry& entry, const Judgement& judgement, std::string captured);

  void notice(std::string_view text);

  // The output sections, the failed names and the closing line.
  void finish(std::chrono::duration<double> elapsed, std::size_t filtered_out);

  const Counts& counts() const { return counts_; }
  const std::optional<Error>& error() const { return error_; }

 private:
  struct Kept {
    std::string_view name;
    std::string output;
  };

  void end_quiet_line();

  Sink& sink_;
  ReportStyle style_;
  Counts counts_;
  std::optional<Error> error_;
  std::size_t quiet_column_ = 0;
  std::vector<Kept> passed_output_;
  std::vector<Kept> failed_output_;
  std::vector<std::string_view> failed_names_;
};

}  // namespace harness::internal
