// Writing one file of a project below a scratch root, with the directories it needs.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace review {

// `relative` separates its components with "/". The file ends up holding exactly `contents`.
std::expected<void, base::Error> try_write_project_file(const std::filesystem::path& scratch_root,
                                                        std::string_view relative,
                                                        std::string_view contents);

}  // namespace review
