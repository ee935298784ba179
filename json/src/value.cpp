// Values: ownership (a copy is deep and made on request, moves steal), member lookup, the
// accessors and the equality with an integer.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "document.hpp"
#include "json/json.hpp"
#include "string_pool.hpp"

namespace json {
namespace detail {

// Reads, looks up, copies and releases JSON values. A value carries its payload itself or owns a
// document whose root carries it, and resolved() hides the difference from the accessors of
// strings, arrays and objects. The accessors test the kind first and answer a mismatch with a null
// pointer, an empty result or zero. A copy of such a value runs through copy_into, which rebuilds
// the tree in the arena of a new document.
const std::string_view& empty_text() noexcept {
  static const std::string_view empty;
  return empty;
}

const char* empty_string() noexcept {
  // The single zero byte is a stored length of 0. stored_string tests the second byte of the mark
  // only when the first matches, so it reads nothing past this one.
  static const char empty[1] = {0};
  return empty;
}

namespace {

// A deep copy of a value into `arena`; a tree is at most 127 levels deep.
Node copy_into(const Value& source, Arena& arena) {
  switch (source.kind()) {
    case Kind::null:
    case Kind::boolean:
    case Kind::number:
      return Builder::node(source);
    case Kind::string:
      // as_string reads both stored forms, so a string that was only referred to gets its bytes
      // written into the new arena and no longer depends on the parsed text.
      return Builder::string(store_string(*source.as_string(), arena));
    case Kind::array: {
      const Array& array = *source.as_array();
      if (array.empty()) return Builder::array(Builder::empty_array());
      // The elements get one contiguous block before the recursion, which takes more from the same
      // arena for nested contents.
      Value* const elements = arena.allocate<Value>(array.size());
      for (std::size_t i = 0; i < array.size(); ++i) {
        Builder::place(elements + i, copy_into(array[i], arena));
      }
      return Builder::array(Builder::array_header(arena, elements, array.size()));
    }
    case Kind::object: {
      const Object& object = *source.as_object();
      if (object.empty()) return Builder::object(Builder::empty_object());
      Member* const members = arena.allocate<Member>(object.size());
      for (std::size_t i = 0; i < object.size(); ++i) {
        // Members keep their source order, so the sorting by name that operator[] searches by
        // survives the copy.
        Builder::place_member(members + i, store_name(object[i].name(), arena),
                              copy_into(object[i].value(), arena));
      }
      return Builder::object(Builder::object_header(arena, members, object.size()));
    }
  }
  return Node();
}

}  // namespace
}  // namespace detail

namespace {

// One shared null gives failed lookups something to refer to, so chained lookups through a missing
// name end in null again.
const Value& null_value() noexcept {
  static const Value null;
  return null;
}

}  // namespace

const Value& Value::resolved() const noexcept {
  return storage_ == Storage::document ? payload_.document->root : *this;
}

void Value::release() noexcept {
  // The document must go before the payload is overwritten, since the payload holds its only
  // pointer here. The reset to Storage::none makes a second release delete nothing.
  if (storage_ == Storage::document) delete payload_.document;
  payload_.unsigned_integer = 0;
  kind_ = Kind::null;
  number_kind_ = NumberKind::unsigned_integer;
  storage_ = Storage::none;
}

// The copy holds its own contents, in a document of its own, so that it may outlive the tree it
// was taken from.
Value Value::copy() const {
  const Value& source = resolved();
  switch (source.kind_) {
    case Kind::null:
    case Kind::boolean:
    case Kind::number:
      return detail::Builder::value(detail::Builder::node(source));
    case Kind::string:
    case Kind::array:
    case Kind::object:
      break;
  }
  // The unique_ptr frees the half-built document if copying throws.
  auto document = std::make_unique<detail::Document>(4096);
  document->root = detail::Builder::value(detail::copy_into(source, document->arena));
  return detail::Builder::document(std::move(document));
}

Kind Value::kind() const noexcept { return kind_; }

bool Value::is_null() const noexcept { return kind_ == Kind::null; }

const Value& Value::operator[](std::string_view name) const& noexcept {
  const Object* object = as_object();
  if (object == nullptr) return null_value();
  // Members are sorted by the bytes of their names, which is the order of std::string's compare.
  auto it = std::lower_bound(object->begin(), object->end(), name,
                             [](const Member& m, std::string_view n) { return m.name() < n; });
  // lower_bound gives the first name not less than the one sought: among "a" and "c", "b" lands on
  // "c", which this test rejects.
  if (it == object->end() || it->name() != name) return null_value();
  return it->value();
}

const Array* Value::as_array() const& noexcept {
  return kind_ == Kind::array ? resolved().payload_.array : nullptr;
}

const Object* Value::as_object() const& noexcept {
  return kind_ == Kind::object ? resolved().payload_.object : nullptr;
}

StringRef Value::as_string() const& noexcept {
  if (kind_ != Kind::string) return StringRef();
  return StringRef(detail::stored_string(resolved().payload_.string));
}

std::optional<bool> Value::as_bool() const noexcept {
  if (kind_ != Kind::boolean) return std::nullopt;
  return payload_.boolean;
}

std::optional<NumberKind> Value::number_kind() const noexcept {
  if (kind_ != Kind::number) return std::nullopt;
  return number_kind_;
}

std::uint64_t Value::as_unsigned() const noexcept {
  // A stored 0 and a mismatch both give 0; number_kind() tells them apart.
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
      // The range test comes first because 2^64 - 1 would otherwise convert to -1 and equal it.
      return value.payload_.unsigned_integer <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
             static_cast<std::int64_t>(value.payload_.unsigned_integer) == v;
    case NumberKind::signed_integer:
      return value.payload_.signed_integer == v;
    case NumberKind::floating_point:
      // A floating-point number equals no integer here, so 1.0 does not match 1.
      return false;
  }
  return false;
}

}  // namespace json
