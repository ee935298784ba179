// A test case in one place: HARNESS_TEST(name) { body } defines the body and its registry row,
// with the source path and position filled in; harness::registered_tests() is the registry of
// every such row in the program, and harness::registry_of(rows...) makes a registry of the rows
// given, counted by the compiler.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string_view>

#include "harness/harness.hpp"

namespace harness {

// A source file's path with the build platform's separator, as constant data.
template <std::size_t N>
struct SourcePath {
  std::array<char, N> text{};
  constexpr std::string_view view() const { return {text.data(), N - 1}; }
};

// The path that the compiler gives (__FILE__, with '/') in the platform's form, the form in
// which the reports name the files of failed checks.
template <std::size_t N>
consteval SourcePath<N> source_path_of(const char (&file)[N]) {
  constexpr auto separator = static_cast<char>(std::filesystem::path::preferred_separator);
  SourcePath<N> path;
  for (std::size_t i = 0; i < N; ++i) path.text[i] = file[i] == '/' ? separator : file[i];
  return path;
}

// The registry of every row that HARNESS_TEST defined in the program, in ascending byte order of
// the names, so that no test can be left out of it. Made at the first call, from the rows that the
// program's static initialisation registered: call it from main (or later), not from the
// initialiser of a static object. A file of tests must be linked into the program as an object
// file: from a static library, a linker takes only the files that something else refers to.
// Two tests of one name (in two files) are both in it; harness::run refuses them.
Registry registered_tests();

// The registry of the rows, in the order given, which is the order in which the harness runs
// them: ascending byte order of the names, as the reports expect (harness::run refuses another).
template <std::same_as<TestEntry>... Rows>
consteval std::array<const TestEntry*, sizeof...(Rows)> registry_of(const Rows&... rows) {
  return {&rows...};
}

namespace test_detail {

// The row of a test defined by a macro. `invocation` is where the macro's name stands; the test's
// name follows the macro's opening ("NAME(") directly, so its position is the macro's plus that.
consteval TestEntry macro_row(std::string_view name, TestBody body, std::string_view source_path,
                              std::source_location invocation, std::string_view macro_opening,
                              TestKind kind) {
  const std::uint64_t start_col = invocation.column() + macro_opening.size();
  return TestEntry{
      .name = name,
      .body = body,
      .ignore = false,
      .ignore_message = std::nullopt,
      .source_path = source_path,
      .start_line = invocation.line(),
      .start_col = start_col,
      .end_line = invocation.line(),
      .end_col = start_col + name.size(),
      .expected_failure = ExpectedFailure::none(),
      .compile_fail = false,
      .compile_only = false,
      .kind = kind,
  };
}

// Puts a HARNESS_TEST's row into the list that registered_tests() reads, while the program's static
// objects are made (before main), in whatever order the files' objects are made in.
struct Registration {
  explicit Registration(const TestEntry& row) noexcept;
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() = default;

  const TestEntry* row;
  const Registration* next;  // the one registered before, or null
};

// A body that ends only by its checks, as the harness calls it.
template <void (*Body)()>
Outcome run_checks() {
  Body();
  return {};
}

}  // namespace test_detail
}  // namespace harness

// HARNESS_TEST(name) { body }: a unit test named `name` whose body ends only by a failed check.
// Use at namespace scope, with nothing between the parenthesis and the name. Defines the row
// `name_entry` (of external linkage, so that another file may declare it `extern const
// harness::TestEntry name_entry;` and list it), which harness::registry_of takes, and registers
// the row for harness::registered_tests().
#define HARNESS_TEST(name)                                                                   \
  static void name();                                                                        \
  static constexpr auto name##_source_path = ::harness::source_path_of(__FILE__);           \
  extern const ::harness::TestEntry name##_entry;                                            \
  constinit const ::harness::TestEntry name##_entry = ::harness::test_detail::macro_row(     \
      #name, &::harness::test_detail::run_checks<&name>, name##_source_path.view(),         \
      std::source_location::current(), "HARNESS_TEST(", ::harness::TestKind::unit);          \
  static const ::harness::test_detail::Registration name##_registration{name##_entry};      \
  static void name()
