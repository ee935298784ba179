// The one way the tests and their helper programs start a process: a program, its arguments, an
// edited environment, a working directory and what each standard stream is, then either a wait
// for its status and captured outputs or a child left running on purpose. Test-only (the review
// program starts its tools through run_tool); one implementation file per platform.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace testkit {

// What one standard stream of the child is.
enum class Stream : std::uint8_t {
  captured,             // a temporary file, read into ChildRun when the child has ended
  inherited,            // this process's own stream
  null_device,          // the null device, opened for reading (standard input) or writing
  closed,               // no stream at all (on Windows no handle)
  full_device,          // /dev/full, where every write fails with ENOSPC (POSIX only)
  pipe_without_reader,  // a pipe whose reading end is closed before the child starts
  read_only,            // the null device opened for reading only, so that every write fails
};

struct ChildRequest {
  std::string program;                                       // a path; no search along PATH
  std::vector<std::string> args;                             // after the program's path
  std::vector<std::pair<std::string, std::string>> set_env;  // added to the inherited environment
  std::vector<std::string> unset_env;                        // removed from it
  std::filesystem::path working_directory;                   // empty: this process's own
  Stream stdin_stream = Stream::null_device;                 // captured is taken as null_device
  Stream stdout_stream = Stream::captured;
  Stream stderr_stream = Stream::captured;
  // A process group of its own (POSIX) or a new console process group (Windows), so that a
  // signal or a console event can be sent to the child and what it starts alone.
  bool own_group = false;
  // SIGPIPE at its default action in the child, whatever this process set (POSIX only).
  bool default_sigpipe = false;
};

struct ChildRun {
  std::optional<std::int32_t> exit_code;  // none when a signal ended the child
  int signal = 0;                         // the signal that ended it, else 0
  std::string out;                        // what it wrote to a captured standard output
  std::string err;                        // and to a captured standard error
  // The exit status, or minus the signal that ended the child.
  int status() const { return exit_code ? *exit_code : -signal; }
};

// A started child. One that is neither waited for nor detached is ended and waited for when its
// owner ends, so that nothing a test starts outlives it.
class Child {
 public:
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  ~Child();

  // The system's process id.
  std::uint64_t id() const;
  // Waits for the child to end and collects its status and captured outputs.
  std::expected<ChildRun, base::Error> wait();
  // Ends the child at once (SIGKILL, TerminateProcess with `code`); wait() still collects it.
  std::expected<void, base::Error> kill(unsigned code = 9);
  // Leaves the child running on its own: it is neither waited for nor ended.
  void detach();

  struct State;

 private:
  friend std::expected<Child, base::Error> start_child(const ChildRequest& request);
  explicit Child(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts the child. The error names the program when it could not start.
std::expected<Child, base::Error> start_child(const ChildRequest& request);

// Starts the child and waits for it.
std::expected<ChildRun, base::Error> run_child(const ChildRequest& request);

// Whether Stream::full_device exists on this platform.
bool full_device_available();

// Whether a stream the child is started without (Stream::closed) is a free descriptor number,
// which the child's next open takes (POSIX), rather than no handle at all (Windows).
bool closed_stream_leaves_free_number();

}  // namespace testkit
