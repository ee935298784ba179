// The check helpers of test bodies and the renderings of values in their failure messages.
#include "harness/check.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <sstream>
#include <system_error>

#include "base/escape.hpp"

namespace harness {

void fail(std::string message, std::source_location where) {
  throw CheckFailed{std::move(message), where};
}

void check(bool condition, std::string_view message, std::source_location where) {
  if (!condition) throw CheckFailed{std::string(message), where};
}

namespace show_detail {
namespace {

// std::to_chars with no format and no precision writes the shortest text that reads back as the
// same value; the longest such text of a long double has fewer than 50 characters.
template <class Floating>
std::string shortest_text(Floating v) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
  if (error != std::errc{}) return "(a floating-point value that cannot be written)";
  return {buffer.data(), end};
}

}  // namespace

std::string signed_text(std::int64_t v) { return std::to_string(v); }

std::string unsigned_text(std::uint64_t v) { return std::to_string(v); }

std::string floating_text(float v) { return shortest_text(v); }

std::string floating_text(double v) { return shortest_text(v); }

std::string floating_text(long double v) { return shortest_text(v); }

std::string quoted_text(std::string_view v) { return base::quote_text(v, '"'); }

std::string quoted_character(char v) { return base::quote_text(std::string_view(&v, 1), '\''); }

std::string code_point_text(std::uint32_t v) {
  std::array<char, 8> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v, 16).ptr;
  std::string hex(digits.data(), end);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // At least four digits, as code points are written.
  return "U+" + std::string(hex.size() < 4 ? 4 - hex.size() : 0, '0') + hex;
}

std::string null_pointer_text() { return "null"; }

std::string monostate_text() { return "monostate"; }

std::string variant_text(std::string_view alternative, std::size_t index) {
  // The index tells apart alternatives whose values are written alike (1 as int and as long).
  return std::string(alternative) + " (alternative " + std::to_string(index) + ")";
}

std::string valueless_text() { return "(a variant without a value)"; }

std::string streamed_text(void (*write)(std::ostream&, const void*), const void* value) {
  std::ostringstream out;
  write(out, value);
  return std::move(out).str();
}

std::string no_rendering_text(std::string_view type_name) {
  return "(a value of type " + std::string(type_name) + " that has no rendering)";
}

}  // namespace show_detail

namespace check_detail {

std::string near_message(std::string_view message, std::string_view actual,
                         std::string_view expected, std::string_view max_difference,
                         std::string_view difference) {
  std::string text = equality_message(
      message.empty() ? std::string_view("near-equality check failed") : message, actual,
      expected);
  text += ", within ";
  text.append(max_difference);
  text += "\ndifference: ";
  text.append(difference);
  return text;
}

}  // namespace check_detail

std::string equality_message(std::string_view message, std::string_view actual,
                             std::string_view expected) {
  // A check without a message of its own still says what failed.
  std::string text(message.empty() ? std::string_view("equality check failed") : message);
  text += "\nactual:   ";
  text.append(actual);
  text += "\nexpected: ";
  text.append(expected);
  return text;
}

}  // namespace harness
