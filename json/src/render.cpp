// The renderings of values and parse failures that failure messages show, e.g.
// Object {"a": Array [Number(1), String("x")]} and Error("expected value", line: 1, column: 1).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/escape.hpp"
#include "json/json.hpp"
#include "number_text.hpp"

namespace json {
namespace {

// Quoted text: the JSON escapes for the quote, the backslash and the common control characters,
// \uXXXX for the other control characters (C0, DEL and C1), everything else as it stands.
void append_quoted(std::string& out, std::string_view text) {
  base::append_json_string(out, text, base::JsonEscapes{.escape_c1 = true});
}

void append_value(std::string& out, const Value& value);

void append_list(std::string& out, std::span<const Value> elements) {
  out += '[';
  bool first = true;
  for (const Value& element : elements) {
    if (!first) out += ", ";
    first = false;
    append_value(out, element);
  }
  out += ']';
}

// Recursion is bounded: a tree is at most 127 levels deep.
void append_value(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::null:
      out += "Null";
      return;
    case Kind::boolean:
      out += *value.as_bool() ? "Bool(true)" : "Bool(false)";
      return;
    case Kind::number:
      out += "Number(";
      switch (*value.number_kind()) {
        case NumberKind::unsigned_integer:
          detail::append_unsigned(out, value.as_unsigned());
          break;
        case NumberKind::signed_integer:
          detail::append_signed(out, value.as_signed());
          break;
        case NumberKind::floating_point:
          detail::append_double(out, value.as_double());
          break;
      }
      out += ')';
      return;
    case Kind::string:
      out += "String(";
      append_quoted(out, *value.as_string());
      out += ')';
      return;
    // The kind says that the pointer is there; testing it spares the optimiser's null-dereference
    // warning when the accessors are inlined.
    case Kind::array:
      if (const Array* array = value.as_array()) {
        out += "Array ";
        append_list(out, *array);
      }
      return;
    case Kind::object:
      if (const Object* object = value.as_object()) {
        out += "Object {";
        bool first = true;
        for (const Member& member : *object) {
          if (!first) out += ", ";
          first = false;
          append_quoted(out, member.name());
          out += ": ";
          append_value(out, member.value());
        }
        out += '}';
      }
      return;
  }
}

}  // namespace

std::string render(const Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string render_list(std::span<const Value> elements) {
  std::string out;
  append_list(out, elements);
  return out;
}

std::string render(const ParseError& error) {
  std::string out = "Error(";
  append_quoted(out, description(error.code));
  out += ", line: ";
  detail::append_unsigned(out, error.line);
  out += ", column: ";
  detail::append_unsigned(out, error.column);
  out += ')';
  return out;
}

}  // namespace json
