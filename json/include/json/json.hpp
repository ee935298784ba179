// A strict JSON reader: parses one whole text into a value tree, looks members up, compares a
// value with an integer and renders values and parse failures for failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace json {

namespace detail {
struct Document;
class Builder;
}  // namespace detail

enum class Kind : std::uint8_t { null, boolean, number, string, array, object };
enum class NumberKind : std::uint8_t { unsigned_integer, signed_integer, floating_point };

class Value;
class Member;
template <class T>
class Contents;
// The elements of an array, in the order of the text.
using Array = Contents<Value>;
// The members of an object in ascending byte order of their names, each name once (the last
// occurrence in the text wins).
using Object = Contents<Member>;

// What as_string() gives: used like a pointer to the string's text, and null unless the value is
// a string. The text belongs to the tree (or the copy) that holds the value.
class StringRef {
 public:
  constexpr StringRef() noexcept = default;  // null
  constexpr explicit StringRef(std::string_view text) noexcept : text_(text), present_(true) {}

  std::string_view operator*() const noexcept { return text_; }
  const std::string_view* operator->() const noexcept { return &text_; }
  explicit operator bool() const noexcept { return present_; }
  friend bool operator==(const StringRef& s, std::nullptr_t) noexcept { return !s.present_; }

 private:
  std::string_view text_;
  bool present_ = false;
};

class Value {
 public:
  Value() = default;  // null
  // Implementation: see value.cpp. The representation is private to the library.
  // A copy is deep, so it is made only on request (copy()); a moved-from value is null.
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value();

  // A deep copy that owns what it holds, so that it may outlive the tree it was taken from.
  [[nodiscard]] Value copy() const;

  Kind kind() const noexcept;
  bool is_null() const noexcept;

  // The member's value; null when there is no such member or this is not an object.
  // What points into the tree lives as long as the tree (or the copy) that holds the value. A
  // temporary value (a parse's result, a copy) takes its tree with it at the end of the
  // statement, so these are not offered on one.
  const Value& operator[](std::string_view name) const& noexcept;
  const Value& operator[](std::string_view name) const&& = delete;
  const Array* as_array() const& noexcept;    // nullptr unless an array
  const Array* as_array() const&& = delete;
  const Object* as_object() const& noexcept;  // nullptr unless an object
  const Object* as_object() const&& = delete;
  StringRef as_string() const& noexcept;      // null unless a string
  StringRef as_string() const&& = delete;

  std::optional<bool> as_bool() const noexcept;  // empty unless a boolean

  // Numbers: the kind, and the value as it was classified.
  std::optional<NumberKind> number_kind() const noexcept;  // empty unless a number
  std::uint64_t as_unsigned() const noexcept;              // meaningful for unsigned_integer
  std::int64_t as_signed() const noexcept;                 // meaningful for signed_integer
  double as_double() const noexcept;                       // meaningful for floating_point

  // True when this is an integer (unsigned not above 2^63-1, or signed) equal to v.
  friend bool operator==(const Value& value, std::int64_t v) noexcept;

 private:
  friend class detail::Builder;

  // A parsed tree keeps everything it holds in one arena, owned by the document at its root;
  // the values inside it release nothing themselves.
  enum class Storage : std::uint8_t { none, document };

  union Payload {
    bool boolean;
    std::uint64_t unsigned_integer;
    std::int64_t signed_integer;
    double floating_point;
    const char* string;  // the text's length (LEB128), then its bytes
    const Array* array;
    const Object* object;
    detail::Document* document;
  };

  // The value itself: this one, or the root of the document it owns.
  const Value& resolved() const noexcept;
  bool owns() const noexcept { return storage_ == Storage::document; }
  void release() noexcept;
  void steal(Value& other) noexcept {
    payload_ = other.payload_;
    kind_ = other.kind_;
    number_kind_ = other.number_kind_;
    storage_ = other.storage_;
    other.payload_.unsigned_integer = 0;
    other.kind_ = Kind::null;
    other.number_kind_ = NumberKind::unsigned_integer;
    other.storage_ = Storage::none;
  }

  Payload payload_{.unsigned_integer = 0};
  Kind kind_ = Kind::null;
  NumberKind number_kind_ = NumberKind::unsigned_integer;
  Storage storage_ = Storage::none;
};

// Moves and the release of values that own nothing are inline: a parse moves every value of the
// tree at least once.
inline Value::Value(Value&& other) noexcept { steal(other); }

inline Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    if (owns()) release();
    steal(other);
  }
  return *this;
}

inline Value::~Value() {
  if (owns()) release();
}

// One member of an object: its name and its value, both in the tree. A name is stored once per
// tree and shared by the members that carry it, so a member refers to it: 8 bytes beside the 16
// of the value.
class Member {
 public:
  std::string_view name() const noexcept { return *name_; }
  const Value& value() const noexcept { return value_; }

  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

 private:
  friend class detail::Builder;
  Member(const std::string_view& name, Value value) noexcept
      : name_(&name), value_(std::move(value)) {}

  const std::string_view* name_;
  Value value_;
};

// What an array or an object holds, side by side: a view into the tree that holds it.
template <class T>
class Contents {
 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const_iterator;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const T* data() const noexcept { return data_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  const T& front() const noexcept { return data_[0]; }
  const T& back() const noexcept { return data_[size_ - 1]; }
  operator std::span<const T>() const noexcept { return {data_, size_}; }

  Contents(const Contents&) = delete;
  Contents& operator=(const Contents&) = delete;

 private:
  friend class detail::Builder;
  Contents(const T* data, std::size_t size) noexcept : data_(data), size_(size) {}

  const T* data_;
  std::size_t size_;
};

enum class ErrorCode : std::uint8_t {
  eof_while_parsing_value,
  eof_while_parsing_list,
  eof_while_parsing_object,
  eof_while_parsing_string,
  expected_value,
  expected_ident,
  expected_colon,
  expected_list_comma_or_end,
  expected_object_comma_or_end,
  key_must_be_a_string,
  trailing_comma,
  trailing_characters,
  invalid_number,
  number_out_of_range,
  invalid_escape,
  control_character_while_parsing_string,
  lone_leading_surrogate_in_hex_escape,
  unexpected_end_of_hex_escape,
  recursion_limit_exceeded,
};

// The fixed description of an error, for example "EOF while parsing a value".
std::string_view description(ErrorCode code) noexcept;

struct ParseError {
  ErrorCode code;
  std::uint64_t line;    // from 1
  std::uint64_t column;  // bytes from 1; at the end of the text, the length of the last line
};

std::expected<Value, ParseError> parse(std::string_view text);

// The same for a text that is given up to the tree: a string longer than 4 KiB stays in the text
// instead of being copied out of it, as it stands when it has no escapes, else decoded over its
// own bytes (no decoding is longer than its text). The text is changed, and must outlive the tree
// and be read no further but through it. The value and the failure (its line and column those of
// the text as it was) are those that parse gives.
std::expected<Value, ParseError> parse_in_place(std::span<char> text);

std::string render(const Value& value);             // e.g. Object {"a": Number(1)}
std::string render_list(std::span<const Value> elements);  // e.g. [Null, Bool(true)]
std::string render(const ParseError& error);        // e.g. Error("expected value", line: 1, column: 1)

}  // namespace json
