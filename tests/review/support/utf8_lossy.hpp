// UTF-8 decoding that never fails: each ill-formed sequence becomes one U+FFFD, following the
// Unicode Standard's substitution of maximal subparts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace review {

std::string decode_utf8_lossy(std::string_view bytes);

// The length of the well-formed sequence that `bytes` begin with, or 0 when they begin with an
// ill-formed one (or are empty).
std::size_t utf8_sequence_length(std::string_view bytes);

}  // namespace review
