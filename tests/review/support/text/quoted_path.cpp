// A path in single quotes, its text escaped as every outside text in a message is.
#include "support/text/quoted_path.hpp"

#include "base/escape.hpp"
#include "support/text/path_text.hpp"

namespace review {

std::string quoted_path(const std::filesystem::path& path) {
  const std::string text = path_to_utf8(path);
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  base::append_c_escaped(out, text, base::CEscapes{});
  out += '\'';
  return out;
}

}  // namespace review
