// REVIEW_TEST(name) { body }: defines a test case and its registry row in one place. The row's
// source position is that of `name` in the invocation: the column of the macro, which the compiler
// gives, plus "REVIEW_TEST(", so nothing may stand between the parenthesis and the name (a unit
// test reads the source files to hold the rows to that).
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <source_location>
#include <string_view>

#include "harness/harness.hpp"
#include "support/process/interruption.hpp"
#include "support/process/running_tools.hpp"

namespace review::detail {

// A source file's path with the build platform's separator, as constant data.
template <std::size_t N>
struct SourcePath {
  std::array<char, N> text{};
  constexpr std::string_view view() const { return {text.data(), N - 1}; }
};

// __FILE__ is relative to the source tree (the build maps the tree's prefix away) and uses "/".
template <std::size_t N>
consteval SourcePath<N> source_path_of(const char (&file)[N]) {
  constexpr auto separator = static_cast<char>(std::filesystem::path::preferred_separator);
  SourcePath<N> path;
  for (std::size_t i = 0; i < N; ++i) path.text[i] = file[i] == '/' ? separator : file[i];
  return path;
}

// The body as the harness calls it: while it runs, its test case counts as running, so that an
// interrupted run can name it and end the tools it started.
template <void (*Function)(), const harness::TestEntry* Entry>
harness::Outcome run_body() {
  watch_for_interruption(&harness::report_interruption);
  const RunningTest running(Entry->name);
  Function();
  return {};
}

inline constexpr std::string_view macro_opening = "REVIEW_TEST(";

// `invocation` is where the macro's name stands; the test's name follows the opening.
consteval harness::TestEntry integration_test(std::string_view name, harness::TestBody body,
                                              std::string_view source_path,
                                              std::source_location invocation) {
  const std::uint64_t start_col = invocation.column() + macro_opening.size();
  return harness::TestEntry{
      .name = name,
      .body = body,
      .ignore = false,
      .ignore_message = std::nullopt,
      .source_path = source_path,
      .start_line = invocation.line(),
      .start_col = start_col,
      .end_line = invocation.line(),
      .end_col = start_col + name.size(),
      .expected_failure = harness::ExpectedFailure::none(),
      .compile_fail = false,
      .compile_only = false,
      .kind = harness::TestKind::integration,
  };
}

}  // namespace review::detail

// Use at namespace scope of namespace review. Defines the row `review::<name>_entry`, which the
// registry lists.
#define REVIEW_TEST(name)                                                                     \
  static void name();                                                                         \
  static constexpr auto name##_source_path = ::review::detail::source_path_of(__FILE__);     \
  extern const ::harness::TestEntry name##_entry;                                             \
  constinit const ::harness::TestEntry name##_entry = ::review::detail::integration_test(    \
      #name, &::review::detail::run_body<&name, &name##_entry>, name##_source_path.view(),   \
      std::source_location::current());                                                       \
  static void name()
