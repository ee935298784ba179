// Writing one fixture file whole, through base's one writer with the policy of a file in a shared
// directory (base::shared_directory_file): a link (on Windows any reparse point) at the name is
// refused, not written through; an existing file is opened where it stands and cut to length 0;
// the close is checked, since a failed close may be the only news of a write the system could not
// complete (NFS, a full quota), and is reported as a failure to write the file.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace review {

// The first failure is reported: a write's before the close's.
std::expected<void, base::Error> write_output_file(const std::filesystem::path& path,
                                                   std::string_view contents);

}  // namespace review
