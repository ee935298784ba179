// Checks for test bodies. A failed check throws CheckFailed, which ends the body at once; the
// harness catches it at the edge of the body and reports the message with the check's location.
#pragma once

#include <concepts>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "harness/equality.hpp"
#include "harness/show_value.hpp"

namespace harness {

struct CheckFailed {
  std::string message;
  std::source_location location;
};

// Ends the body with the message.
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

// Ends the body with the message unless the condition holds.
void check(bool condition, std::string_view message,
           std::source_location where = std::source_location::current());

// The message of a failed equality check: the check's own message (or "equality check failed"
// when it has none), then the actual and the expected value, each on a line of its own.
std::string equality_message(std::string_view message, std::string_view actual,
                             std::string_view expected);

// Ends the body unless the values are equal as harness::equal compares them (equality.hpp: C
// text by its characters, whole numbers by their values whatever their signedness, floating
// point exactly); the message shows both values (see show_value.hpp). A pair of types that
// cannot be compared rightly does not compile.
template <class A, class E>
void check_eq(const A& actual, const E& expected, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!harness::equal(actual, expected)) {
    throw CheckFailed{equality_message(message, harness::show_value(actual),
                                       harness::show_value(expected)),
                      where};
  }
}

namespace check_detail {
// The message of a failed check_near, with the largest difference allowed and the one found.
std::string near_message(std::string_view message, std::string_view actual,
                         std::string_view expected, std::string_view max_difference,
                         std::string_view difference);
}  // namespace check_detail

// Ends the body unless actual is within max_difference of expected: |actual - expected| <=
// max_difference, or the two are the same infinity. A NaN is near nothing. For results of
// floating-point arithmetic, which check_eq compares exactly; the type is the actual value's.
template <std::floating_point F>
void check_near(F actual, std::type_identity_t<F> expected, std::type_identity_t<F> max_difference,
                std::string_view message = {},
                std::source_location where = std::source_location::current()) {
  const F difference = actual > expected ? actual - expected : expected - actual;
  if (actual == expected || difference <= max_difference) return;
  throw CheckFailed{check_detail::near_message(message, harness::show_value(actual),
                                               harness::show_value(expected),
                                               harness::show_value(max_difference),
                                               harness::show_value(difference)),
                    where};
}

}  // namespace harness

// HARNESS_CHECK(condition): ends the body unless the condition holds, with the message
// "assertion failed: " and the condition's text as written, so that it is typed once.
#define HARNESS_CHECK(...) \
  ::harness::check(static_cast<bool>(__VA_ARGS__), "assertion failed: " #__VA_ARGS__)
