// The TMPDIR rule, kept apart from getenv so that it can be tested with any value.
#include "support/os/temp_directory_rule.hpp"

namespace review {

std::string posix_temp_directory(std::optional<std::string_view> tmpdir) {
  if (tmpdir && !tmpdir->empty()) return std::string(*tmpdir);
  return "/tmp";
}

}  // namespace review
