// Runs a program of the harness's tests (the demo) as a child process and collects its exit
// status and both outputs. For these tests only; one implementation file per platform.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harness_test {

enum class StdoutTarget : std::uint8_t {
  file,                 // captured into ChildRun::out
  full_device,          // /dev/full, where every write fails with ENOSPC (POSIX only)
  closed,               // no standard output at all
  pipe_without_reader,  // a pipe whose reading end is closed before the child starts
};

struct ChildRequest {
  std::string program;
  std::vector<std::string> args;                             // after the program's path
  std::vector<std::pair<std::string, std::string>> set_env;  // added to the inherited environment
  std::vector<std::string> unset_env;                        // removed from it
  StdoutTarget stdout_target = StdoutTarget::file;
  // Started without standard input or without standard error (closed; on Windows no handle).
  // Without standard error ChildRun::err stays empty.
  bool stdin_closed = false;
  bool stderr_closed = false;
};

struct ChildRun {
  int exit_code = -1;  // the exit status, or minus the signal that ended the child
  std::string out;
  std::string err;
};

// Starts the child with standard input from the null device and waits for it. Throws
// std::runtime_error when it cannot be started.
ChildRun run_child(const ChildRequest& request);

// Whether StdoutTarget::full_device exists on this platform.
bool full_device_available();

// Whether a program built on the harness puts the null device in place of a standard stream it
// was started without (POSIX, where the next open would take the free number) or goes on
// without it (Windows, where a handle is no numbered slot).
bool missing_streams_get_null_device();

}  // namespace harness_test
