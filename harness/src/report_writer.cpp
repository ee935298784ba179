// The report as the run writes it.
#include "report_writer.hpp"

namespace harness::internal {
namespace {

// Keeps the order of the list, which is the order in which the tests ended.
std::vector<NamedOutput> views(const auto& kept) {
  std::vector<NamedOutput> outputs;
  outputs.reserve(kept.size());
  for (const auto& item : kept) outputs.push_back({item.name, item.output});
  return outputs;
}

}  // namespace

void ReportWriter::write(std::string_view text) {
  if (error_ || text.empty()) return;
  if (auto written = sink_.write(Stream::out, text); !written) error_ = std::move(written.error());
}

void ReportWriter::test_ended(const TestEntry& entry, const Judgement& judgement,
                              std::string captured) {
  // Counts and kept output are updated before anything is written, so they stay complete even
  // after a failed write has silenced the report.
  switch (judgement.verdict) {
    case Verdict::passed:
      ++counts_.passed;
      if (style_.show_output && !captured.empty()) {
        passed_output_.push_back({entry.name, std::move(captured)});
      }
      break;
    case Verdict::failed:
      ++counts_.failed;
      // The name is kept as a view, so its characters must live until finish() has run. A failed
      // test that printed nothing is listed here but gets no entry in failed_output_.
      failed_names_.push_back(entry.name);
      if (!captured.empty()) failed_output_.push_back({entry.name, std::move(captured)});
      break;
    case Verdict::ignored:
      ++counts_.ignored;
      break;
  }

  if (!style_.quiet) {
    write(result_line(entry, judgement.verdict, judgement.note, style_.color));
    return;
  }
  write(quiet_mark(judgement.verdict, style_.color));
  // The mark that fills a line ends it at once and sets the column back to 0, so a notice or
  // finish() coming next adds no blank line.
  if (++quiet_column_ == quiet_marks_per_line) end_quiet_line();
}

void ReportWriter::notice(std::string_view text) {
  end_quiet_line();
  write(text);
}

void ReportWriter::end_quiet_line() {
  if (quiet_column_ == 0) return;
  quiet_column_ = 0;
  write("\n");
}

void ReportWriter::finish(std::chrono::duration<double> elapsed, std::size_t filtered_out) {
  end_quiet_line();
  // Must be set before closing_line reads counts_ below; until then counts() does not include this
  // run's filtered tests.
  counts_.filtered_out = filtered_out;
  write(output_section("output of passed tests", views(passed_output_)));
  write(output_section("failures", views(failed_output_)));
  write(failed_names_section(failed_names_));
  write(closing_line(counts_, elapsed, style_.color));
}

}  // namespace harness::internal
