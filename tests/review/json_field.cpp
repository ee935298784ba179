// Looking fields up with their paths, and the note that names a compared field.
#include "json_field.hpp"

#include <algorithm>

#include "base/escape.hpp"
#include "harness/notes.hpp"

namespace review {
namespace {

// A name that reads as itself in a path: a letter or '_', then letters, digits and '_'.
bool plain_name(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return !name.empty() && letter(name.front()) &&
         std::ranges::all_of(name, [&](char c) { return letter(c) || digit(c); });
}

std::string_view kind_name(json::Kind kind) {
  switch (kind) {
    case json::Kind::null:
      return "null";
    case json::Kind::boolean:
      return "a boolean";
    case json::Kind::number:
      return "a number";
    case json::Kind::string:
      return "a string";
    case json::Kind::array:
      return "an array";
    case json::Kind::object:
      return "an object";
  }
  return "a value";
}

// The null that an element lookup gives for what is not there, as a member lookup does.
const json::Value& missing() {
  static const json::Value null;
  return null;
}

}  // namespace

std::string JsonField::name() const { return path_.empty() ? "the document" : path_; }

JsonField JsonField::operator[](std::string_view name) const {
  std::string path = path_;
  if (plain_name(name)) {
    if (!path.empty()) path += '.';
    path += name;
  } else {
    // Names come from the tool's output: quoted in the JSON form, nothing in them acts on a
    // terminal.
    path += '[';
    base::append_json_string(path, name, base::JsonEscapes{.escape_c1 = true});
    path += ']';
  }
  // The value is the reader's own lookup; the search only tells a missing member from a null one.
  const json::Value& found = (*value_)[name];
  if (!absence_.empty()) return {found, std::move(path), absence_};
  const json::Object* object = value_->as_object();
  if (object == nullptr) {
    return {found, std::move(path),
            this->name() + " is " + std::string(kind_name(value_->kind())) + ", not an object"};
  }
  if (std::ranges::find(*object, name, &json::Member::name) == object->end()) {
    std::string quoted;
    base::append_json_string(quoted, name, base::JsonEscapes{.escape_c1 = true});
    return {found, std::move(path), this->name() + " has no member " + quoted};
  }
  return {found, std::move(path), {}};
}

JsonField JsonField::operator[](std::size_t index) const {
  std::string path = path_ + "[" + std::to_string(index) + "]";
  if (!absence_.empty()) return {missing(), std::move(path), absence_};
  const json::Array* array = value_->as_array();
  if (array == nullptr) {
    return {missing(), std::move(path),
            name() + " is " + std::string(kind_name(value_->kind())) + ", not an array"};
  }
  if (index >= array->size()) {
    return {missing(), std::move(path),
            name() + " has " + std::to_string(array->size()) +
                (array->size() == 1 ? " element" : " elements")};
  }
  return {(*array)[index], std::move(path), {}};
}

std::string json_field_note(const JsonField& field) {
  const std::string shown = field.path().empty() ? "(the document)" : field.path();
  if (!field.absence().empty()) return shown + ": not there: " + field.absence() + "\n";
  return shown + ": " + json::render(field.value()) + "\n";
}

std::string show_value(const JsonField& field) {
  harness::add_failure_note(std::string(json_field_note_title), json_field_note(field));
  return json::render(field.value());
}

}  // namespace review
