// Source paths in the form of the build platform. The compiler names files with '/' in
// std::source_location, while a registry row names them with the platform's separator; the
// locations of failed checks take the row's form, so that one file has one name in a report.
#pragma once

#include <string>
#include <string_view>

namespace harness::internal {

// '/' on POSIX, '\' on Windows; defined in source_path_posix.cpp and source_path_windows.cpp.
extern const char native_path_separator;

// The path with each '/' replaced by the separator.
std::string with_separator(std::string_view path, char separator);

// The path with the build platform's separator.
std::string native_source_path(std::string_view path);

}  // namespace harness::internal
