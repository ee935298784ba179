/*
 * Wraps nlohmann's JSON tree in a read-only Value for tests to build, query and compare, and
 * splits a program's output into one Value per line. Each Value points to a constant Tree, and
 * indexing copies the part found into a new one, so a result does not depend on its parent. A
 * lookup that misses gives null and can be chained, whereas the typed readers throw
 * std::invalid_argument on a wrong type. json_lines() relies on parse() for each line and reports
 * faults as test failures instead of throwing.
 */
#include "json_lines.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace testkit {

struct Value::Tree {
  nlohmann::json json;
};

namespace {

std::shared_ptr<const Value::Tree> tree_of(nlohmann::json json) {
  return std::make_shared<const Value::Tree>(Value::Tree{std::move(json)});
}

}  // namespace

Value::Value() : tree_(tree_of(nullptr)) {}
Value::Value(bool flag) : tree_(tree_of(flag)) {}
Value::Value(std::string_view text) : tree_(tree_of(text)) {}
// The number's kind is kept: signed_number(5) is not unsigned and unsigned_integer() rejects it,
// while parse("5") yields an unsigned one. The two still compare equal.
Value Value::signed_number(std::int64_t number) { return Value(tree_of(number)); }
Value Value::unsigned_number(std::uint64_t number) { return Value(tree_of(number)); }
Value Value::floating_number(double number) { return Value(tree_of(number)); }

Value Value::parse(std::string_view text) {
  try {
    return Value(tree_of(nlohmann::json::parse(text)));
  } catch (const nlohmann::json::exception& error) {
    throw std::invalid_argument(error.what());
  }
}

Value Value::array() { return Value(tree_of(nlohmann::json::array())); }

Value Value::object(std::initializer_list<Member> members) {
  // Starts as an object so that an empty list gives {} and not null. A repeated key keeps its last
  // value.
  nlohmann::json json = nlohmann::json::object();
  for (const Member& member : members) json[std::string(member.key)] = member.value.tree_->json;
  return Value(tree_of(std::move(json)));
}

// A missing key and a member that is null both give null; contains() tells them apart.
Value Value::operator[](std::string_view key) const {
  const nlohmann::json& json = tree_->json;
  if (!json.is_object()) return Value();
  const auto found = json.find(std::string(key));
  return found == json.end() ? Value() : Value(tree_of(*found));
}

Value Value::operator[](std::size_t index) const {
  const nlohmann::json& json = tree_->json;
  // The library does not check the index of a constant array, so the range is tested first.
  if (!json.is_array() || index >= json.size()) return Value();
  return Value(tree_of(json[index]));
}

bool Value::contains(std::string_view key) const { return tree_->json.contains(std::string(key)); }

// Scalars count as 0 here, where the library's own size() gives 1.
std::size_t Value::size() const {
  const nlohmann::json& json = tree_->json;
  return json.is_array() || json.is_object() ? json.size() : 0;
}

bool Value::is_number() const { return tree_->json.is_number(); }
bool Value::is_number_unsigned() const { return tree_->json.is_number_unsigned(); }

namespace {

template <typename T>
T get(const nlohmann::json& json) {
  try {
    return json.get<T>();
  } catch (const nlohmann::json::exception& error) {
    throw std::invalid_argument(std::string(error.what()) + ": " + json.dump());
  }
}

}  // namespace

std::string Value::string() const {
  if (!tree_->json.is_string()) throw std::invalid_argument("not a string: " + dump());
  return get<std::string>(tree_->json);
}

// Accepts unsigned numbers as well, since the library counts them as integers, but not 1.0, which
// is a floating one.
std::int64_t Value::integer() const {
  if (!tree_->json.is_number_integer()) throw std::invalid_argument("not an integer: " + dump());
  return get<std::int64_t>(tree_->json);
}

std::uint64_t Value::unsigned_integer() const {
  if (!tree_->json.is_number_unsigned()) throw std::invalid_argument("not an unsigned integer: " + dump());
  return get<std::uint64_t>(tree_->json);
}

// The fallback serves only an absent key; a member that is present but not a string throws.
std::string Value::value(std::string_view key, std::string_view fallback) const {
  if (!contains(key)) return std::string(fallback);
  return (*this)[key].string();
}

std::string Value::dump() const { return tree_->json.dump(); }

bool operator==(const Value& a, const Value& b) { return a.tree_->json == b.tree_->json; }

std::ostream& operator<<(std::ostream& out, const Value& value) { return out << value.dump(); }

// For "{}\n[1]\n" the newlines are at 2 and 6, so the lines start at 0 and 3, and the loop ends at
// 7, the size. An empty line is not valid JSON and counts as a failure.
std::vector<Value> json_lines(std::string_view out) {
  std::vector<Value> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    // An expectation lets the loop go on, so an unterminated last line is reported and still
    // parsed. Passing npos as the length below takes the rest of the text.
    EXPECT_NE(end, std::string_view::npos) << "every event ends its line";
    const std::string_view line = out.substr(start, end == std::string_view::npos ? end : end - start);
    try {
      lines.push_back(Value::parse(line));
    } catch (const std::invalid_argument& error) {
      ADD_FAILURE() << error.what() << "\n" << line;
    }
    start = end == std::string_view::npos ? out.size() : end + 1;
  }
  return lines;
}

}  // namespace testkit
