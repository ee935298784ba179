// Text from outside the program (paths, the system's error descriptions) as it may stand in a
// failure message: on one line, valid UTF-8, and with nothing a terminal would act on. The escapes
// are the harness's for a bad command-line argument: \n, \r and \t, \xHH for the other control
// characters and for each byte of an ill-formed UTF-8 sequence. Unlike the harness, quotes and
// backslashes are left as they are, so that a plain message (and every Windows path) reads as
// before.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace review {

// A path in single quotes, as the failure messages name files and directories.
std::string quoted_path(const std::filesystem::path& path);

// For text that stands alone, such as a system's error description.
std::string escape_controls(std::string_view bytes);

}  // namespace review
