// What the helper programs need from the platform: binary standard streams and UTF-8 arguments.
#pragma once

#include <string>
#include <vector>

namespace review::test {

// No line-end translation on the standard streams.
void binary_stdio();

// The program's arguments as UTF-8, exactly as the system passed them.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace review::test
