// What the harness asks of the system: standard streams to write to, the command line, the
// processor count and the separator of source paths (its settings come from base::environment_variable). One
// implementation file per platform (platform_posix.cpp, platform_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace harness::internal {

// Opens the null device on each of standard input, output and error that the process was
// started without. Called before anything else opens a descriptor: otherwise the next one opened
// (a pipe, a file) would take the free number, and what the program writes to standard error
// would go into it. Standard output opened this way makes the report go nowhere, as >/dev/null.
void open_missing_standard_streams();

// The command line in UTF-8, the program's path first. POSIX takes argv as it is; Windows reads
// the UTF-16 command line of the process and ignores argv, which holds it in the ANSI code page.
std::vector<std::string> process_arguments(int argc, char** argv);

// The number of processors the system makes available to the process; 0 when it says nothing.
unsigned processor_count();

// The separator of the build platform's paths: '/' on POSIX, '\' on Windows. The compiler names
// files with '/' in std::source_location, while a registry row names them with this one.
extern const char native_path_separator;

}  // namespace harness::internal
