// The library demo's second file of tests: registered as the first file's are, by HARNESS_TEST
// alone.
#include "harness/check.hpp"
#include "harness/test_case.hpp"

namespace {

HARNESS_TEST(banana_is_near) { harness::check_near(0.1 + 0.2, 0.3, 1e-12); }

HARNESS_TEST(apricot_passes) {}

}  // namespace
