// One test run to its end on the calling thread: its output captured when capture is on, its
// body's end judged, its time measured against the limits of its kind, and, under --end-slow, its
// deadline given to the code that it calls.
#pragma once

#include "execution/result.hpp"
#include "harness/harness.hpp"
#include "options/time_limits.hpp"

namespace harness::internal {

struct ExecutionSettings {
  bool capture = true;
  bool fail_slow = false;  // a passing test slower than its critical limit fails
  bool end_slow = false;   // a test is to end at its end-after limit, and fails past it
  TimeLimits limits{};
};

TestResult execute_test(const TestEntry& entry, const ExecutionSettings& settings);

}  // namespace harness::internal
