// The check helpers of test bodies and the renderings of values in their failure messages.
#include "harness/check.hpp"

#include "base/escape.hpp"

namespace harness {

void fail(std::string message, std::source_location where) {
  throw CheckFailed{std::move(message), where};
}

void check(bool condition, std::string_view message, std::source_location where) {
  if (!condition) throw CheckFailed{std::string(message), where};
}

std::string show_value(std::int64_t v) { return std::to_string(v); }

std::string show_value(std::uint64_t v) { return std::to_string(v); }

std::string show_value(bool v) { return v ? "true" : "false"; }

std::string show_value(std::string_view v) { return base::quote_text(v, '"'); }

std::string show_value(const char* v) {
  return v == nullptr ? std::string("null") : show_value(std::string_view(v));
}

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
