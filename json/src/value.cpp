// Values: ownership (copies are deep, moves steal), member lookup, the accessors and the
// equality with an integer.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "document.hpp"
#include "json/json.hpp"

namespace json {
namespace detail {

const std::string& empty_string() noexcept {
  static const std::string empty;
  return empty;
}
const Array& empty_array() noexcept {
  static const Array empty;
  return empty;
}
const Object& empty_object() noexcept {
  static const Object empty;
  return empty;
}

}  // namespace detail

namespace {

const Value& null_value() noexcept {
  static const Value null;
  return null;
}

}  // namespace

const Value& Value::resolved() const noexcept {
  return storage_ == Storage::document ? payload_.document->root : *this;
}

void Value::release() noexcept {
  switch (storage_) {
    case Storage::none:
    case Storage::tree:
      break;
    case Storage::heap:
      switch (kind_) {
        case Kind::string:
          delete payload_.string;
          break;
        case Kind::array:
          delete payload_.array;
          break;
        case Kind::object:
          delete payload_.object;
          break;
        case Kind::null:
        case Kind::boolean:
        case Kind::number:
          break;
      }
      break;
    case Storage::document:
      delete payload_.document;
      break;
  }
  payload_.unsigned_integer = 0;
  kind_ = Kind::null;
  number_kind_ = NumberKind::unsigned_integer;
  storage_ = Storage::none;
}

Value::Value(const Value& other) {
  const Value& source = other.resolved();
  kind_ = source.kind_;
  number_kind_ = source.number_kind_;
  switch (source.kind_) {
    case Kind::null:
    case Kind::boolean:
    case Kind::number:
      payload_ = source.payload_;
      break;
    // The copy holds its own contents, so that it may outlive the tree it was taken from. The
    // elements copy themselves the same way; a tree is at most 127 levels deep.
    case Kind::string:
      payload_.string = new std::string(*source.payload_.string);
      storage_ = Storage::heap;
      break;
    case Kind::array:
      payload_.array = new Array(*source.payload_.array);
      storage_ = Storage::heap;
      break;
    case Kind::object:
      payload_.object = new Object(*source.payload_.object);
      storage_ = Storage::heap;
      break;
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Kind Value::kind() const noexcept { return kind_; }

bool Value::is_null() const noexcept { return kind_ == Kind::null; }

const Value& Value::operator[](std::string_view name) const noexcept {
  const Object* object = as_object();
  if (object == nullptr) return null_value();
  // Members are sorted by the bytes of their names, which is the order of std::string's compare.
  auto it = std::lower_bound(object->begin(), object->end(), name,
                             [](const Member& m, std::string_view n) { return m.first < n; });
  if (it == object->end() || it->first != name) return null_value();
  return it->second;
}

const Array* Value::as_array() const noexcept {
  return kind_ == Kind::array ? resolved().payload_.array : nullptr;
}

const Object* Value::as_object() const noexcept {
  return kind_ == Kind::object ? resolved().payload_.object : nullptr;
}

const std::string* Value::as_string() const noexcept {
  return kind_ == Kind::string ? resolved().payload_.string : nullptr;
}

const bool* Value::as_bool() const noexcept {
  return kind_ == Kind::boolean ? &payload_.boolean : nullptr;
}

const NumberKind* Value::number_kind() const noexcept {
  return kind_ == Kind::number ? &number_kind_ : nullptr;
}

std::uint64_t Value::as_unsigned() const noexcept {
  return kind_ == Kind::number && number_kind_ == NumberKind::unsigned_integer
             ? payload_.unsigned_integer
             : 0;
}

std::int64_t Value::as_signed() const noexcept {
  return kind_ == Kind::number && number_kind_ == NumberKind::signed_integer
             ? payload_.signed_integer
             : 0;
}

double Value::as_double() const noexcept {
  return kind_ == Kind::number && number_kind_ == NumberKind::floating_point
             ? payload_.floating_point
             : 0.0;
}

bool operator==(const Value& value, std::int64_t v) noexcept {
  if (value.kind_ != Kind::number) return false;
  switch (value.number_kind_) {
    case NumberKind::unsigned_integer:
      return value.payload_.unsigned_integer <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
             static_cast<std::int64_t>(value.payload_.unsigned_integer) == v;
    case NumberKind::signed_integer:
      return value.payload_.signed_integer == v;
    case NumberKind::floating_point:
      return false;
  }
  return false;
}

}  // namespace json
