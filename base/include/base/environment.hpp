// The process's environment as UTF-8 text. One implementation file per platform
// (environment_posix.cpp, environment_windows.cpp).
#pragma once

#include <optional>
#include <string>

namespace base {

// The value of an environment variable in UTF-8, or nothing when it is not set. On Windows it is
// read as UTF-16, so that no character is lost to the ANSI code page. Read the environment before
// any thread that may change it starts.
std::optional<std::string> environment_variable(const char* name);

}  // namespace base
