// Checks for test bodies. A failed check throws CheckFailed, which ends the body at once; the
// harness catches it at the edge of the body and reports the message with the check's location.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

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

// Ends the body unless actual == expected; the message shows both values (see show_value.hpp).
template <class A, class E>
void check_eq(const A& actual, const E& expected, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!(actual == expected)) {
    throw CheckFailed{equality_message(message, harness::show_value(actual),
                                       harness::show_value(expected)),
                      where};
  }
}

}  // namespace harness

// HARNESS_CHECK(condition): ends the body unless the condition holds, with the message
// "assertion failed: " and the condition's text as written, so that it is typed once.
#define HARNESS_CHECK(...) \
  ::harness::check(static_cast<bool>(__VA_ARGS__), "assertion failed: " #__VA_ARGS__)
