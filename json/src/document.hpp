// The storage of a parsed tree: the arena that a document owns, and the builder through which the
// parser and copy() make values, arrays and objects in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "arena.hpp"
#include "json/json.hpp"

namespace json::detail {

struct Document {
  explicit Document(std::size_t first_block) noexcept : arena(first_block) {}

  Arena arena;
  Value root;  // points into the arena
};

// The memory a tree takes rests on these sizes: a value is its payload beside three bytes of kind
// and ownership, a member the address of its shared name beside its value.
static_assert(sizeof(Value) == 16 && sizeof(Member) == 24);

// A value of a tree while it is being built: its bits, without the ownership that a Value tracks,
// so that the parser's stacks hold and move it as plain data.
struct Node {
  union {
    bool boolean;
    std::uint64_t unsigned_integer;
    std::int64_t signed_integer;
    double floating_point;
    const char* string;
    const Array* array;
    const Object* object;
  } payload{.unsigned_integer = 0};
  Kind kind = Kind::null;
  NumberKind number_kind = NumberKind::unsigned_integer;
};

class Builder {
 public:
  static Node boolean(bool b) noexcept {
    Node n;
    n.kind = Kind::boolean;
    n.payload.boolean = b;
    return n;
  }
  static Node unsigned_integer(std::uint64_t u) noexcept {
    Node n;
    n.kind = Kind::number;
    n.payload.unsigned_integer = u;
    return n;
  }
  static Node signed_integer(std::int64_t i) noexcept {
    Node n;
    n.kind = Kind::number;
    n.number_kind = NumberKind::signed_integer;
    n.payload.signed_integer = i;
    return n;
  }
  static Node floating_point(double d) noexcept {
    Node n;
    n.kind = Kind::number;
    n.number_kind = NumberKind::floating_point;
    n.payload.floating_point = d;
    return n;
  }
  static Node string(const char* stored) noexcept {
    Node n;
    n.kind = Kind::string;
    n.payload.string = stored;
    return n;
  }
  static Node array(const Array& a) noexcept {
    Node n;
    n.kind = Kind::array;
    n.payload.array = &a;
    return n;
  }
  static Node object(const Object& o) noexcept {
    Node n;
    n.kind = Kind::object;
    n.payload.object = &o;
    return n;
  }

  // The bits of a value that owns nothing (a scalar, or a value inside a tree).
  static Node node(const Value& v) noexcept {
    Node n;
    std::memcpy(&n.payload, &v.payload_, sizeof v.payload_);
    n.kind = v.kind_;
    n.number_kind = v.number_kind_;
    return n;
  }

  // The value of `n`, which owns nothing; `place` constructs it in the arena's raw memory.
  static Value value(const Node& n) noexcept {
    Value v;
    set(v, n);
    return v;
  }
  static void place(Value* at, const Node& n) noexcept { set(*::new (at) Value, n); }
  // A member in the arena's raw memory; `name` is stored in the same tree.
  static void place_member(Member* at, const std::string_view& name, const Node& n) noexcept {
    ::new (at) Member(name, value(n));
  }

  // The header of an array or object whose elements or members are already in the arena.
  static const Array& array_header(Arena& arena, const Value* elements, std::size_t count) {
    return *::new (arena.allocate<Array>(1)) Array(elements, count);
  }
  static const Object& object_header(Arena& arena, const Member* members, std::size_t count) {
    return *::new (arena.allocate<Object>(1)) Object(members, count);
  }
  static const Array& empty_array() noexcept {
    static const Array empty(nullptr, 0);
    return empty;
  }
  static const Object& empty_object() noexcept {
    static const Object empty(nullptr, 0);
    return empty;
  }

  // The owner of a whole tree; its kind is that of the root.
  static Value document(std::unique_ptr<Document> d) noexcept {
    Value v;
    v.kind_ = d->root.kind_;
    v.storage_ = Value::Storage::document;
    v.payload_.document = d.release();
    return v;
  }

 private:
  static void set(Value& v, const Node& n) noexcept {
    std::memcpy(&v.payload_, &n.payload, sizeof v.payload_);
    v.kind_ = n.kind;
    v.number_kind_ = n.number_kind;
  }
};

}  // namespace json::detail
