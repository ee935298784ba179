// Text from outside the program (paths, the system's error descriptions) as it may stand in a
// failure message: on one line, valid UTF-8, and with nothing a terminal would act on. The form is
// the harness's for a bad command-line argument: C-style escapes for the quote, the backslash and
// control characters, and \xHH for each byte of an ill-formed UTF-8 sequence.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace review {

// The bytes between two `quote` characters, escaped.
std::string quote_text(std::string_view bytes, char quote);

// A path in single quotes, as the failure messages name files and directories.
std::string quoted_path(const std::filesystem::path& path);

// Without quotes around it, for text that stands alone (a system's error description): control
// characters and ill-formed bytes are escaped as quote_text escapes them; quotes and backslashes
// stay as they are, so that a plain message is unchanged.
std::string escape_controls(std::string_view bytes);

}  // namespace review
