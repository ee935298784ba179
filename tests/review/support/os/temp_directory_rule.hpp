// The POSIX rule for the temporary directory: TMPDIR when it is set and not empty, else /tmp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace review {

// `tmpdir` is the value of the TMPDIR environment variable, if it is set.
std::string posix_temp_directory(std::optional<std::string_view> tmpdir);

}  // namespace review
