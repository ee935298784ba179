// What the benchmarks that time whole processes share (POSIX): one timed run of a program, with
// its peak resident set, the median of the rounds, and a write that retries until all is written.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace bench {

struct ProcessSample {
  double seconds;
  double peak_mib;  // the process's maximum resident set (wait4's, so at least its children's)
  double user_seconds = 0;    // processor time in the process itself, its waited-for children's
  double system_seconds = 0;  // included; and in the kernel on its behalf
};

// Runs `argv` (argv[0] a path) with the environment `env` (this process's when empty), its
// standard output and error on the null device when `quiet`, and waits for it. A program that
// cannot be started, or that does not exit 0, is an error that says so.
std::expected<ProcessSample, std::string> time_process(std::vector<std::string> argv,
                                                       std::vector<std::string> env = {},
                                                       bool quiet = false);

double median(std::vector<double> values);

// Writes all `size` bytes to `fd`; false when a write fails.
bool write_all(int fd, const char* data, std::size_t size);

}  // namespace bench
