// JSON text for the event stream: a string literal from any bytes, so that every line parses with
// a strict reader whatever a test printed. Control characters become \u escapes; a byte that is
// not part of well-formed UTF-8 becomes the visible text \xHH.
#pragma once

#include <string>
#include <string_view>

namespace harness::internal {

// The bytes as a JSON string, quotes included.
std::string json_string(std::string_view bytes);

}  // namespace harness::internal
