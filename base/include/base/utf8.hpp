// UTF-8 as the Unicode Standard defines it (table 3-7): where a well-formed sequence ends, where
// text may be cut, and a decoding that never fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Length of the well-formed UTF-8 sequence at the start of the bytes, or 0 when it is ill-formed
// (or when there are no bytes).
std::size_t utf8_sequence_length(std::string_view bytes);

// The length of the longest prefix of the bytes that is well-formed UTF-8: all of them when they
// are valid.
std::size_t utf8_valid_prefix(std::string_view bytes);

// The longest prefix of at most max_bytes bytes that does not end inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// Whether the bytes begin with a C1 control character (U+0080 to U+009F, C2 80 to C2 9F), which a
// terminal acts on as it does on the C0 controls.
bool starts_with_c1_control(std::string_view bytes);

// The bytes as valid UTF-8: each ill-formed sequence becomes one U+FFFD, following the standard's
// substitution of maximal subparts.
std::string decode_utf8_lossy(std::string_view bytes);

// The most that decoding `size` bytes can write: each ill-formed byte may become three.
constexpr std::size_t utf8_lossy_room(std::size_t size) { return 3 * size; }

// A cut of the bytes at or before `at` (at most three bytes before it) that no well-formed
// sequence and no maximal ill-formed subpart spans: the decoding of the bytes is the decoding of
// the part before the cut followed by that of the part after it.
std::size_t utf8_lossy_cut(std::string_view bytes, std::size_t at);

// Writes decode_utf8_lossy(bytes) to `out`, which has room for utf8_lossy_room(bytes.size()), and
// returns how many bytes it wrote. For a caller that owns the memory of the text.
std::size_t decode_utf8_lossy_to(std::string_view bytes, char* out);

}  // namespace base
