// A JSON event stream read back by an independent, strict parser, one event per line: what the
// tests of the harness, of the review program and of the stand-in tool check JSON with.
// The parser (nlohmann/json) is compiled once, in json_lines.cpp: its templates cost several
// seconds in every file that used them directly, and more under the sanitizers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace testkit {

struct Member;

// A JSON value, or a part of one. Values compare as nlohmann/json compares them (numbers by
// value, whatever their kind; objects whatever the order of their members); a test compares a
// value with a string, a number, a bool or nullptr as with a value made of it.
class Value {
 public:
  Value();  // null
  Value(std::nullptr_t) : Value() {}
  Value(bool flag);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T number) : Value(std::is_signed_v<T> ? signed_number(static_cast<std::int64_t>(number))
                                              : unsigned_number(static_cast<std::uint64_t>(number))) {}
  template <std::floating_point T>
  Value(T number) : Value(floating_number(static_cast<double>(number))) {}
  Value(const char* text) : Value(std::string_view(text)) {}
  Value(std::string_view text);
  Value(const std::string& text) : Value(std::string_view(text)) {}

  // Throws std::invalid_argument, with the parser's message, when `text` is not one JSON value.
  static Value parse(std::string_view text);
  static Value array();  // []
  static Value object(std::initializer_list<Member> members);

  // A member, or an element; null where there is none (also when this is no object or array).
  Value operator[](std::string_view key) const;
  Value operator[](std::size_t index) const;
  bool contains(std::string_view key) const;
  // Elements of an array, members of an object; 0 for anything else.
  std::size_t size() const;

  bool is_number() const;
  bool is_number_unsigned() const;
  // The string, or the number; std::invalid_argument when this is something else.
  std::string string() const;
  std::int64_t integer() const;
  std::uint64_t unsigned_integer() const;
  // The member `key` as a string, `fallback` when there is no such member; std::invalid_argument
  // when the member is there but is no string.
  std::string value(std::string_view key, std::string_view fallback) const;

  std::string dump() const;

  friend bool operator==(const Value& a, const Value& b);
  friend std::ostream& operator<<(std::ostream& out, const Value& value);

  // The parser's tree, known to json_lines.cpp only.
  struct Tree;

 private:
  explicit Value(std::shared_ptr<const Tree> tree) : tree_(std::move(tree)) {}
  static Value signed_number(std::int64_t number);
  static Value unsigned_number(std::uint64_t number);
  static Value floating_number(double number);

  std::shared_ptr<const Tree> tree_;
};

struct Member {
  std::string_view key;
  Value value;
};

// Each line of `out` parsed; a line that is not JSON, or a last event without its line feed,
// fails the test.
std::vector<Value> json_lines(std::string_view out);

}  // namespace testkit

