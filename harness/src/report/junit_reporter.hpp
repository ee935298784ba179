// The JUnit XML report: a cumulative report that, when the run ends or is interrupted, writes one
// file with a testsuites element holding one testsuite named after the program, one
// testcase per selected test in registry order. A test that did not end (the run stopped or was
// interrupted first) is an error that says why. The attributes are those that the JUnit schema
// of CI servers allows (junit-10.xsd), and the file is written as a shell's '>' would.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/files.hpp"
#include "report/cumulative_reporter.hpp"

namespace harness::internal {

// The program's file name without its directory and without ".exe": the suite's name.
std::string suite_name_of(std::string_view program);

// The whole document for the tests given, in the order given, with the program's properties.
std::string junit_document(std::string_view suite, std::span<const RunProperty> properties,
                           const KeptRun& run);

class JunitReporter final : public CumulativeReporter {
 public:
  // The properties are the program's, which outlive the reporter. `place` is the path's place as
  // the run prepared it, which may hold the file open (a FIFO) for the report.
  JunitReporter(std::string path, std::string suite, std::span<const RunProperty> properties = {},
                base::PreparedPlace place = {})
      : path_(std::move(path)),
        suite_(std::move(suite)),
        properties_(properties),
        place_(std::move(place)) {}

 private:
  std::expected<void, base::Error> write_report(const KeptRun& run) override;

  std::string path_;
  std::string suite_;
  std::span<const RunProperty> properties_;
  base::PreparedPlace place_;
};

}  // namespace harness::internal
