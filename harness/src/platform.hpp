// What the harness asks of the system at start: the command line, settings in the environment
// and the processor count. One implementation file per platform (platform_posix.cpp,
// platform_windows.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace harness::internal {

// The command line in UTF-8, the program's path first. POSIX takes argv as it is; Windows reads
// the UTF-16 command line of the process and ignores argv, which holds it in the ANSI code page.
std::vector<std::string> process_arguments(int argc, char** argv);

// The value of an environment variable in UTF-8, or nothing when it is not set.
std::optional<std::string> environment_variable(const char* name);

// The number of processors the system makes available to the process; 0 when it says nothing.
unsigned processor_count();

}  // namespace harness::internal
