// How check_eq compares: harness::equal(a, b) is a == b where that is right, and another
// comparison where == would say something else than the values do, such as comparing addresses
// or converting -1 to a huge unsigned number. Pairs that have no right comparison do not compile.
#pragma once

#include <algorithm>
#include <concepts>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace harness {
namespace equality_detail {

template <class T>
concept character = std::same_as<T, char> || std::same_as<T, char8_t> ||
                    std::same_as<T, char16_t> || std::same_as<T, char32_t> ||
                    std::same_as<T, wchar_t>;

// A character array (char[N], const char8_t[N], ...) or a pointer to characters: C text.
template <class T>
concept c_text = (std::is_array_v<T> && std::rank_v<T> == 1 &&
                  character<std::remove_cv_t<std::remove_extent_t<T>>>) ||
                 (std::is_pointer_v<T> && character<std::remove_cv_t<std::remove_pointer_t<T>>>);

template <class T>
using c_text_char = std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>;

// The characters of C text: those of an array up to its first null character or its end, so
// that an array without a terminator is read no further than it reaches; those of a pointer up to
// its null character (a pointer carries no extent, so it must point at terminated text); no
// text for a null pointer.
template <class T>
constexpr std::optional<std::basic_string_view<c_text_char<T>>> c_text_view(const T& v) {
  using View = std::basic_string_view<c_text_char<T>>;
  if constexpr (std::is_array_v<T>) {
    const auto* end = std::ranges::find(v, c_text_char<T>{});
    return View(v, static_cast<std::size_t>(end - v));
  } else {
    if (v == nullptr) return std::nullopt;
    return View(v);
  }
}

// The other side of a comparison with C text: text of the same character type, or a null pointer.
template <class Char, class T>
constexpr std::optional<std::basic_string_view<Char>> text_side(const T& v) {
  if constexpr (c_text<T>) {
    static_assert(std::same_as<c_text_char<T>, Char>,
                  "check_eq compares text only with text of the same character type");
    return c_text_view(v);
  } else if constexpr (std::same_as<T, std::nullptr_t>) {
    return std::nullopt;
  } else {
    static_assert(std::convertible_to<const T&, std::basic_string_view<Char>>,
                  "check_eq compares C text (a character array or pointer) only with text of the "
                  "same character type or nullptr; to compare addresses, cast to const void*");
    return std::basic_string_view<Char>(v);
  }
}

// Whole numbers that std::cmp_equal compares by value: the integral types but bool, with the
// character types as the numbers they hold.
template <class T>
concept whole_number = std::integral<T> && !std::same_as<T, bool>;

template <whole_number T>
constexpr auto number_of(T v) {
  if constexpr (!character<T>) {
    return v;
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<long long>(v);
  } else {
    return static_cast<unsigned long long>(v);
  }
}

// Whether the floating-point value is exactly the whole number: it lies in the integer type's
// range, and converted to that type and back it is itself and the number. Converting the number
// to floating point instead, as == does, could round it to the value.
template <std::floating_point F, whole_number I>
bool floating_equals_whole(F f, I i) {
  using Limits = std::numeric_limits<I>;
  const F upper = std::ldexp(F{1}, Limits::digits);  // 2^digits, the first value past the range
  const F lower = Limits::is_signed ? -upper : F{0};
  if (!(f >= lower && f < upper)) return false;  // also a NaN or an infinity
  const I truncated = static_cast<I>(f);
  return static_cast<F>(truncated) == f && truncated == i;
}

template <class A, class E>
constexpr bool equal(const A& actual, const E& expected);

struct Equal {
  template <class A, class E>
  constexpr bool operator()(const A& a, const E& e) const {
    return equality_detail::equal(a, e);
  }
};

template <class A, class E>
constexpr bool equal(const A& actual, const E& expected) {
  if constexpr (c_text<A> || c_text<E>) {
    using Char = c_text_char<std::conditional_t<c_text<A>, A, E>>;
    return text_side<Char>(actual) == text_side<Char>(expected);
  } else if constexpr (std::is_array_v<A> && std::is_array_v<E>) {
    // Arrays compare by their elements, not by their addresses as == would.
    return std::ranges::equal(actual, expected, Equal{});
  } else if constexpr (whole_number<A> && whole_number<E>) {
    return std::cmp_equal(number_of(actual), number_of(expected));
  } else if constexpr (std::floating_point<A> && whole_number<E>) {
    return floating_equals_whole(actual, number_of(expected));
  } else if constexpr (whole_number<A> && std::floating_point<E>) {
    return floating_equals_whole(expected, number_of(actual));
  } else if constexpr (std::floating_point<A> && std::floating_point<E>) {
    // In the wider type, where both values are exact.
    using Wider = std::common_type_t<A, E>;
    return static_cast<Wider>(actual) == static_cast<Wider>(expected);
  } else {
    return static_cast<bool>(actual == expected);
  }
}

}  // namespace equality_detail

// Whether the values are equal, as check_eq decides it:
// - C text (a character array, or a pointer to characters) compares by its characters with text
//   of the same character type (another array or pointer, std::string, std::string_view, ...):
//   an array up to its first null character or its end, whichever comes first, so that nothing
//   past the array is read; a pointer up to its null character. So a char* and a const char*
//   compare as text, not as addresses (cast to const void* for that). A null pointer equals only
//   a null pointer or nullptr.
// - Other arrays compare element by element, each pair as this function compares it.
// - Whole numbers of any types (bool aside; characters as the numbers they hold) compare by
//   their values, as std::cmp_equal does: -1 never equals 4294967295u.
// - A floating-point number and a whole number are equal only when the number is exactly the
//   whole number.
// - Floating-point numbers compare exactly, as ==: 0.1 + 0.2 is not 0.3, NaN equals nothing, and
//   -0.0 equals 0.0. check_near (check.hpp) allows a difference.
// - Everything else compares by ==.
template <class A, class E>
constexpr bool equal(const A& actual, const E& expected) {
  return equality_detail::equal(actual, expected);
}

}  // namespace harness
