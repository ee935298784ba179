// A value of a parsed JSON document with the path it was looked up by (`schemaVersion`,
// `requirements[0].id`), so that a failed check on it can say which field it compared and what
// stood there. Lookups behave as the reader's: a missing member or element is null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.hpp"

namespace review {

// The title of the note that a failed equality check on a field attaches to the test case.
inline constexpr std::string_view json_field_note_title = "JSON field";

class JsonField {
 public:
  // The document itself, whose path is empty. It must outlive the fields looked up in it, so a
  // temporary (a parse's result) is not taken.
  explicit JsonField(const json::Value& document) noexcept : value_(&document) {}
  explicit JsonField(const json::Value&& document) = delete;

  JsonField operator[](std::string_view name) const;  // a member
  JsonField operator[](std::size_t index) const;      // an element of an array

  const json::Value& value() const noexcept { return *value_; }
  // "schemaVersion", "requirements[0].id", ["odd name"]; empty for the document.
  const std::string& path() const noexcept { return path_; }
  // Empty when the lookups found the field; else why not ("requirements has 0 elements").
  const std::string& absence() const noexcept { return absence_; }

  // What is inside points into the document, so a temporary field may give it.
  const json::Array* as_array() const noexcept { return value_->as_array(); }
  json::StringRef as_string() const noexcept { return value_->as_string(); }

  friend bool operator==(const JsonField& field, std::int64_t v) noexcept {
    return field.value() == v;
  }

 private:
  JsonField(const json::Value& value, std::string path, std::string absence)
      : value_(&value), path_(std::move(path)), absence_(std::move(absence)) {}

  // "the document" or the path, for the text of an absence.
  std::string name() const;

  const json::Value* value_;
  std::string path_;
  std::string absence_;
};

// The text of the note: the field's path, then the value found there by its rendering, or that
// nothing was there and why.
std::string json_field_note(const JsonField& field);

// How harness::check_eq shows a field (found by argument-dependent lookup): by its value's
// rendering, exactly as a plain value shows; since the check calls it only when it fails, it also
// attaches the note, so that every failed check of a field names the field.
std::string show_value(const JsonField& field);

}  // namespace review
