// The storage of a parsed tree: one arena per document for its strings and containers, and the
// builder through which the parser makes values that point into it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.hpp"

namespace json::detail {

// Strings, arrays and objects of one tree. A deque never moves what it holds, so values may point
// at its elements while it grows; the elements are released together with the document.
struct Arena {
  std::deque<std::string> strings;
  std::deque<Array> arrays;
  std::deque<Object> objects;
};

struct Document {
  Arena arena;
  Value root;  // declared last, so released first; it points into the arena
};

// Shared empty contents, so that the many empty strings, arrays and objects of a tree cost no
// allocation.
const std::string& empty_string() noexcept;
const Array& empty_array() noexcept;
const Object& empty_object() noexcept;

class Builder {
 public:
  static Value boolean(bool b) noexcept {
    Value v;
    v.kind_ = Kind::boolean;
    v.payload_.boolean = b;
    return v;
  }
  static Value unsigned_integer(std::uint64_t u) noexcept {
    Value v;
    v.kind_ = Kind::number;
    v.number_kind_ = NumberKind::unsigned_integer;
    v.payload_.unsigned_integer = u;
    return v;
  }
  static Value signed_integer(std::int64_t i) noexcept {
    Value v;
    v.kind_ = Kind::number;
    v.number_kind_ = NumberKind::signed_integer;
    v.payload_.signed_integer = i;
    return v;
  }
  static Value floating_point(double d) noexcept {
    Value v;
    v.kind_ = Kind::number;
    v.number_kind_ = NumberKind::floating_point;
    v.payload_.floating_point = d;
    return v;
  }

  // Values that point into an arena (or at the shared empty contents) and release nothing.
  static Value tree_string(const std::string& s) noexcept {
    Value v;
    v.kind_ = Kind::string;
    v.storage_ = Value::Storage::tree;
    v.payload_.string = &s;
    return v;
  }
  static Value tree_array(const Array& a) noexcept {
    Value v;
    v.kind_ = Kind::array;
    v.storage_ = Value::Storage::tree;
    v.payload_.array = &a;
    return v;
  }
  static Value tree_object(const Object& o) noexcept {
    Value v;
    v.kind_ = Kind::object;
    v.storage_ = Value::Storage::tree;
    v.payload_.object = &o;
    return v;
  }

  // The owner of a whole tree; its kind is that of the root.
  static Value document(std::unique_ptr<Document> d) noexcept {
    Value v;
    v.kind_ = d->root.kind_;
    v.storage_ = Value::Storage::document;
    v.payload_.document = d.release();
    return v;
  }
};

}  // namespace json::detail
