// A program that uses the harness as a library would: tests defined with HARNESS_TEST in two
// files, in no particular order, and run as harness::registered_tests() gives them, with no list
// kept by hand. The harness's own tests run it as a child process.
#include <cstdint>
#include <string>

#include "harness/check.hpp"
#include "harness/harness.hpp"
#include "harness/test_case.hpp"

namespace {

HARNESS_TEST(zebra_counts_to_three) { harness::check_eq(1 + 2, 3U, "one and two"); }

HARNESS_TEST(apple_compares_text) {
  const std::string text = "abc";
  harness::check_eq(text.c_str(), "abc");
}

HARNESS_TEST(Mango_fails_on_purpose) { harness::check_eq(-1, std::uint32_t{4294967295U}); }

}  // namespace

int main(int argc, char** argv) { harness::run(argc, argv, harness::registered_tests()); }
