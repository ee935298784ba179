// How a check shows a value in its failure message: harness::show_value(v) gives a text for any
// value. A type takes part by an overload `std::string show_value(const T&)` in its own namespace,
// found by argument-dependent lookup, or by an operator<<; a type with neither is still shown, by
// the name of its type.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "harness/equality.hpp"

namespace harness {
namespace show_detail {

// The texts that the templates below put together, defined in check.cpp.
std::string signed_text(std::int64_t v);
std::string unsigned_text(std::uint64_t v);
std::string floating_text(float v);  // the shortest form that reads back as the same value
std::string floating_text(double v);
std::string floating_text(long double v);
std::string quoted_text(std::string_view v);  // "text", with base's escapes
std::string quoted_character(char v);         // 'c', with base's escapes
std::string code_point_text(std::uint32_t v);  // U+00E9, for the wider character types
std::string null_pointer_text();               // a null character pointer
std::string monostate_text();                  // the empty alternative of a variant
std::string variant_text(std::string_view alternative, std::size_t index);
std::string valueless_text();                  // a variant that lost its value to an exception
std::string streamed_text(void (*write)(std::ostream&, const void*), const void* value);
std::string no_rendering_text(std::string_view type_name);

// Where the compiler spells the type's name: this function's signature, "... type_marker()
// [with T = X]" in GCC and Clang. The return type is no alias, so nothing follows the name.
template <class T>
consteval std::source_location type_marker() {
  return std::source_location::current();
}

// The type's name from that signature; the whole signature where its form is another.
template <class T>
constexpr std::string_view type_name() {
  const std::string_view signature = type_marker<T>().function_name();
  constexpr std::string_view marker = "T = ";
  const std::size_t start = signature.find(marker);
  if (start == std::string_view::npos || !signature.ends_with(']')) return signature;
  const std::size_t first = start + marker.size();
  return signature.substr(first, signature.size() - 1 - first);
}

// Only argument-dependent lookup may find a show_value for the hook below: this declaration hides
// harness::show_value (an object, which argument-dependent lookup never finds anyway).
void show_value() = delete;

template <class T>
concept has_own_rendering = requires(const T& v) {
  { show_value(v) } -> std::convertible_to<std::string>;
};

template <class T>
concept character = std::same_as<T, char> || std::same_as<T, char8_t> ||
                    std::same_as<T, char16_t> || std::same_as<T, char32_t> ||
                    std::same_as<T, wchar_t>;

template <class T>
concept streamable = requires(std::ostream& out, const T& v) { out << v; };

// A range whose elements are ranges of the same type (a filesystem path) would show itself
// forever; it is shown by its other forms.
template <class T>
concept element_range = requires(const T& v) {
  std::begin(v) != std::end(v);
  *std::begin(v);
} && !std::same_as<std::remove_cvref_t<decltype(*std::begin(std::declval<const T&>()))>, T>;

template <class T>
concept optional_value = requires { typename T::value_type; } &&
                         std::same_as<T, std::optional<typename T::value_type>>;

template <class T>
concept tuple_like = requires { std::tuple_size<T>::value; };

template <class T>
concept variant_value = requires { std::variant_size<T>::value; };

// Text in UTF-8 of one of the two character types that hold it, as the bytes it is.
template <class T>
concept byte_text = std::convertible_to<const T&, std::string_view> ||
                    std::convertible_to<const T&, std::u8string_view>;

template <class T>
std::string_view bytes_of(const T& v) {
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    return std::string_view(v);
  } else {
    const std::u8string_view text(v);
    return {reinterpret_cast<const char*>(text.data()), text.size()};
  }
}

// A character array or pointer whose characters are UTF-8 bytes (char, char8_t).
template <class T>
concept byte_c_text = equality_detail::c_text<T> &&
                      (std::same_as<equality_detail::c_text_char<T>, char> ||
                       std::same_as<equality_detail::c_text_char<T>, char8_t>);

// The number an enumeration holds, also when its underlying type is a character type or bool,
// which would otherwise be shown as a character or as true and false.
template <class T>
auto enumeration_number(T v) {
  using Underlying = std::underlying_type_t<T>;
  if constexpr (std::is_signed_v<Underlying>) {
    return static_cast<long long>(v);
  } else {
    return static_cast<unsigned long long>(v);
  }
}

template <class T>
void write_streamed(std::ostream& out, const void* value) {
  out << *static_cast<const T*>(value);
}

struct ShowValue;

}  // namespace show_detail

// The text of a value, in the first of these forms that applies: the type's own show_value;
// true and false; a character quoted ('a'), or its code point for the wider character types; a
// whole number; a floating-point number in its shortest form that reads back (0.1, 1e+300, inf);
// text quoted ("a\n"), from char or char8_t: a character array up to its first null character or
// its end, std::string, std::u8string and their views; null for a null character pointer; Some(x)
// or None for an optional; the alternative of a variant and its index ("a" (alternative 1)); the
// type's operator<<; an enumeration's number; the elements of a range ([1, 2]); the members of a
// pair or tuple ((1, "a")); else "(a value of type T that has no rendering)".
inline constexpr struct show_detail::ShowValue {
  template <class T>
  std::string operator()(const T& v) const;
} show_value{};

namespace show_detail {

template <class Tuple, std::size_t... I>
std::string tuple_text(const Tuple& v, std::index_sequence<I...> /*indices*/) {
  using std::get;
  std::string text = "(";
  ((text += (I == 0 ? "" : ", "), text += harness::show_value(get<I>(v))), ...);
  return text + ")";
}

}  // namespace show_detail

template <class T>
std::string show_detail::ShowValue::operator()(const T& v) const {
  namespace d = show_detail;
  if constexpr (d::has_own_rendering<T>) {
    return std::string(show_value(v));
  } else if constexpr (std::same_as<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::same_as<T, char> || std::same_as<T, char8_t>) {
    return d::quoted_character(static_cast<char>(v));
  } else if constexpr (d::character<T>) {
    return d::code_point_text(static_cast<std::uint32_t>(v));
  } else if constexpr (std::signed_integral<T>) {
    return d::signed_text(v);
  } else if constexpr (std::unsigned_integral<T>) {
    return d::unsigned_text(v);
  } else if constexpr (std::floating_point<T>) {
    return d::floating_text(v);
  } else if constexpr (d::byte_c_text<T>) {
    // A character array or pointer is C text: as bool or as a range it would say little. The
    // characters are those that check_eq compares, never any past an array's end.
    const auto text = equality_detail::c_text_view(v);
    if (!text) return d::null_pointer_text();
    return d::quoted_text(d::bytes_of(*text));
  } else if constexpr (d::byte_text<T>) {
    return d::quoted_text(d::bytes_of(v));
  } else if constexpr (std::same_as<T, std::nullptr_t> || std::same_as<T, std::nullopt_t>) {
    return std::same_as<T, std::nullptr_t> ? "nullptr" : "None";
  } else if constexpr (std::same_as<T, std::monostate>) {
    return d::monostate_text();
  } else if constexpr (d::optional_value<T>) {
    return v ? "Some(" + (*this)(*v) + ")" : std::string("None");
  } else if constexpr (d::variant_value<T>) {
    if (v.valueless_by_exception()) return d::valueless_text();
    return std::visit(
        [this, &v](const auto& held) { return d::variant_text((*this)(held), v.index()); }, v);
  } else if constexpr (d::streamable<T>) {
    return d::streamed_text(&d::write_streamed<T>, &v);
  } else if constexpr (std::is_enum_v<T>) {
    return (*this)(d::enumeration_number(v));
  } else if constexpr (d::element_range<T>) {
    std::string text = "[";
    bool first = true;
    for (const auto& element : v) {
      if (!first) text += ", ";
      first = false;
      text += (*this)(element);
    }
    return text + "]";
  } else if constexpr (d::tuple_like<T>) {
    return d::tuple_text(v, std::make_index_sequence<std::tuple_size_v<T>>());
  } else {
    return d::no_rendering_text(d::type_name<T>());
  }
}

}  // namespace harness
