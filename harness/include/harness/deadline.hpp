// The end-after limit as the code that a test calls sees it: the moment by which the test running
// on the calling thread is to be over, so that a wait for something outside (a tool the test runs)
// can stop there, end what it waits for and return what it has. The harness cannot stop a body
// itself; it fails a test that ran past the moment.
#pragma once

#include <chrono>
#include <optional>

namespace harness {

// The running test's deadline: its start plus the end-after limit of its kind. None unless the run
// is under --end-slow and the kind has an end-after limit, and none outside a test (also on a
// thread that the test started itself).
std::optional<std::chrono::steady_clock::time_point> test_deadline();

}  // namespace harness
