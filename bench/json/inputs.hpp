// The texts the parse benchmark reads, made from a fixed seed so that every run reads the same.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// A review report of about `bytes` bytes: {"agentPrompt": ..., "findings": [...],
// "schemaVersion": 1}, the findings being objects of strings, integers and floats.
std::string report_text(std::size_t bytes);
// An array of integers and floats of every size and notation.
std::string number_array_text(std::size_t bytes);
// An array of strings, many of them with escapes (quotes, backslashes, \n, \t, \u escapes and
// surrogate pairs) and non-ASCII text.
std::string string_array_text(std::size_t bytes);

}  // namespace bench
