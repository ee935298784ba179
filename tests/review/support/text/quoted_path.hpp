// A path as the failure messages name files and directories: its UTF-8 text in single quotes, in
// the C-style form of base (\n, \r, \t, \xHH for other controls and ill-formed bytes). Quotes and
// backslashes are left as they are, so that a plain message (and every Windows path) reads as it
// stands.
#pragma once

#include <filesystem>
#include <string>

namespace review {

std::string quoted_path(const std::filesystem::path& path);

}  // namespace review
