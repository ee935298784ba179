// Output for test bodies and the code they call: while capture is on it goes into the running
// test's own buffer, which the report shows; otherwise it goes straight to the console.
#pragma once

#include <string_view>

namespace harness {

// Writes the bytes to standard output, or to the running test's capture buffer.
void print_out(std::string_view text);

// Writes the bytes to standard error, or to the running test's capture buffer.
void print_err(std::string_view text);

}  // namespace harness
