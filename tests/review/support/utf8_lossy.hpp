// UTF-8 decoding that never fails: each ill-formed sequence becomes one U+FFFD, following the
// Unicode Standard's substitution of maximal subparts.
#pragma once

#include <string>
#include <string_view>

namespace review {

std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace review
