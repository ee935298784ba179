// Escaping bytes for JSON strings.
#include "json_text.hpp"

#include "base/escape.hpp"

namespace harness::internal {

std::string json_string(std::string_view bytes) {
  std::string out;
  base::append_json_string(out, bytes);
  return out;
}

}  // namespace harness::internal
