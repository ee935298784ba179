// What the helper programs need from the platform: binary standard streams and UTF-8 arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace review::test {

// No line-end translation on the standard streams.
void binary_stdio();

// The program's arguments as UTF-8, exactly as the system passed them.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// POSIX: the numbers of the open descriptors, one per line in ascending order. Windows: empty.
std::string open_descriptors();

// Windows: whether the handle `value` is open and names a file whose name ends in `name`.
// POSIX: false.
bool handle_names_file(std::uint64_t value, const std::string& name);

// Windows: whether this process runs in a job object. POSIX: false.
bool in_job();

}  // namespace review::test
