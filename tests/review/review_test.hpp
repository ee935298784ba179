// REVIEW_TEST(name) { body }: defines a test case and its registry row in one place. The row's
// source position is that of `name` in the invocation: the column of the macro, which the compiler
// gives, plus "REVIEW_TEST(", so nothing may stand between the parenthesis and the name (a unit
// test reads the source files to hold the rows to that).
#pragma once

#include <source_location>
#include <string_view>

#include "harness/harness.hpp"
#include "harness/test_case.hpp"
#include "support/process/interruption.hpp"
#include "support/process/running_tools.hpp"

namespace review::detail {

// The body as the harness calls it: while it runs, its test case counts as running, so that an
// interrupted run can name it and end the tools it started.
template <void (*Function)(), const harness::TestEntry* Entry>
harness::Outcome run_body() {
  watch_for_interruption(&harness::report_interruption);
  const RunningTest running(Entry->name);
  Function();
  return {};
}

// `invocation` is where the macro's name stands; the test's name follows the opening.
consteval harness::TestEntry integration_test(std::string_view name, harness::TestBody body,
                                              std::string_view source_path,
                                              std::source_location invocation) {
  return harness::test_detail::macro_row(name, body, source_path, invocation, "REVIEW_TEST(",
                                         harness::TestKind::integration);
}

}  // namespace review::detail

// Use at namespace scope of namespace review. Defines the row `review::<name>_entry`, which the
// registry lists.
#define REVIEW_TEST(name)                                                                     \
  static void name();                                                                         \
  static constexpr auto name##_source_path = ::harness::source_path_of(__FILE__);             \
  extern const ::harness::TestEntry name##_entry;                                             \
  constinit const ::harness::TestEntry name##_entry = ::review::detail::integration_test(    \
      #name, &::review::detail::run_body<&name, &name##_entry>, name##_source_path.view(),   \
      std::source_location::current());                                                       \
  static void name()
