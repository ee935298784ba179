// The platform-free part of source paths: swapping the separator.
#include "source_path.hpp"

#include <algorithm>

namespace harness::internal {

std::string with_separator(std::string_view path, char separator) {
  std::string out(path);
  std::ranges::replace(out, '/', separator);
  return out;
}

std::string native_source_path(std::string_view path) {
  return with_separator(path, native_path_separator);
}

}  // namespace harness::internal
