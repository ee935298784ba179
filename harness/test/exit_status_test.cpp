// The exit status from the run's summary and the reporters' write errors.
#include <gtest/gtest.h>

#include "execution/result.hpp"

namespace {

using harness::internal::Counts;
using harness::internal::exit_status;
using harness::internal::RunSummary;

// Each row sets the three inputs that decide the status: the counts, whether the run completed,
// and whether a write failed. A single bad input is enough for 101: three passed tests with a
// write error still give 101, and so does an incomplete run with no failure counted.
TEST(ExitStatus, ZeroOnlyForACompleteRunWithoutFailuresOrWriteErrors) {
  struct Case {
    const char* what;
    Counts counts;
    bool complete;
    bool write_failed;
    int status;
  };
  const Case cases[] = {
      {"all passed", {.passed = 3}, true, false, 0},
      {"nothing selected", {.filtered_out = 4}, true, false, 0},
      {"ignored only", {.ignored = 2}, true, false, 0},
      {"one failed", {.passed = 2, .failed = 1}, true, false, 101},
      {"write failed", {.passed = 3}, true, true, 101},
      {"stopped early", {.passed = 1}, false, false, 101},
      {"refused before running", {}, false, false, 101},
  };
  for (const Case& c : cases) {
    RunSummary summary;
    summary.counts = c.counts;
    summary.complete = c.complete;
    EXPECT_EQ(exit_status(summary, c.write_failed), c.status) << c.what;
  }
}

}  // namespace
