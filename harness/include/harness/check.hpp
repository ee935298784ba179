// Checks for test bodies. A failed check throws CheckFailed, which ends the body at once; the
// harness catches it at the edge of the body and reports the message with the check's location.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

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

// The text that an equality check shows for a value. Types of other libraries take part by an
// overload of show_value found by argument-dependent lookup.
std::string show_value(std::int64_t v);
std::string show_value(std::uint64_t v);
std::string show_value(bool v);
std::string show_value(std::string_view v);  // quoted, with escapes
// A string literal or other C string: without this, a character pointer would convert to bool
// (a standard conversion, which beats the conversion to string_view) and show as "true".
std::string show_value(const char* v);

template <std::signed_integral T>
  requires(!std::same_as<T, std::int64_t>)
std::string show_value(T v) {
  return show_value(static_cast<std::int64_t>(v));
}
template <std::unsigned_integral T>
  requires(!std::same_as<T, std::uint64_t> && !std::same_as<T, bool>)
std::string show_value(T v) {
  return show_value(static_cast<std::uint64_t>(v));
}
template <class T>
std::string show_value(const std::optional<T>& v) {
  using harness::show_value;
  return v ? "Some(" + show_value(*v) + ")" : std::string("None");
}

// The message of a failed equality check: the check's own message (or "equality check failed"
// when it has none), then the actual and the expected value, each on a line of its own.
std::string equality_message(std::string_view message, std::string_view actual,
                             std::string_view expected);

// Ends the body unless actual == expected.
template <class A, class E>
void check_eq(const A& actual, const E& expected, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!(actual == expected)) {
    using harness::show_value;
    throw CheckFailed{equality_message(message, show_value(actual), show_value(expected)), where};
  }
}

}  // namespace harness
