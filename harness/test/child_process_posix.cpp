// POSIX child processes for the harness's tests: posix_spawn with the outputs in temporary files,
// so that the test needs no pipe draining, and the environment edited as the test asks.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "child_process.hpp"

// The parent's environment: an array of "NAME=value" strings ended by a null pointer, from which
// the child's environment is built.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace harness_test {
namespace {

// The error number is a parameter because posix_spawn returns its error, whereas the other calls
// here leave theirs in errno.
[[noreturn]] void throw_errno(const std::string& doing, int error) {
  throw std::runtime_error(doing + ": " + std::system_category().message(error));
}

// A temporary file, open for writing and close-on-exec, removed again when the object ends.
class TempFile {
 public:
  TempFile() {
    path_ = (std::filesystem::temp_directory_path() / "harness-test-XXXXXX").string();
    // The call overwrites the six X characters in place, so path_ holds the real name afterwards.
    // Close-on-exec keeps this descriptor out of the child, while the copy that dup2 makes there
    // does not carry the flag and stays open.
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) throw_errno("create a temporary file", errno);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  // Read with read(2) rather than a stream: GCC 12 at -O3 warns falsely about the stream
  // buffer's pointers.
  std::string contents() const {
    // A fresh descriptor starts reading at offset zero. The child's copy of fd_ shares its file
    // offset, so fd_ itself stands wherever the child stopped writing.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw_errno("open " + path_, errno);
    std::string text;
    std::array<char, 65536> buffer{};
    while (true) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Owns the list of descriptor changes that the child makes, in the order they were added, before
// the program starts. Copying is disabled so that the list is destroyed once.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// An entry without '=' is taken as a name in full, since substr accepts npos as the length.
std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Names to be set are dropped from the inherited entries first, so the child never sees an old
// value beside the new one. A name that is both unset and set ends up set.
std::vector<std::string> child_environment(const ChildRequest& request) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = variable_name(text);
    bool replaced = false;
    for (const auto& unset : request.unset_env) replaced = replaced || unset == name;
    for (const auto& [set, value] : request.set_env) replaced = replaced || set == name;
    if (!replaced) result.push_back(text);
  }
  for (const auto& [name, value] : request.set_env) result.push_back(name + "=" + value);
  return result;
}

// The pointers borrow the strings' own buffers, so the vector passed in must outlive the result
// and stay unchanged. The null at the end is the terminator that posix_spawn needs for both lists.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

ChildRun run_child(const ChildRequest& request) {
  TempFile out;
  TempFile err;
  FileActions actions;
  // The value -1 marks a pipe that was never created, which the closing steps below test for.
  std::array<int, 2> dead_pipe{-1, -1};
  if (request.stdin_closed) {
    ::posix_spawn_file_actions_addclose(actions.get(), STDIN_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  switch (request.stdout_target) {
    case StdoutTarget::file:
      ::posix_spawn_file_actions_adddup2(actions.get(), out.fd(), STDOUT_FILENO);
      break;
    case StdoutTarget::full_device:
      ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
    case StdoutTarget::closed:
      ::posix_spawn_file_actions_addclose(actions.get(), STDOUT_FILENO);
      break;
    case StdoutTarget::pipe_without_reader:
      // With both ends close-on-exec, the child keeps only its duplicate of the writing end. The
      // reading end is closed before the start, so no process can read and every write of the
      // child meets a broken pipe.
      if (::pipe2(dead_pipe.data(), O_CLOEXEC) != 0) throw_errno("create a pipe", errno);
      ::close(dead_pipe[0]);
      ::posix_spawn_file_actions_adddup2(actions.get(), dead_pipe[1], STDOUT_FILENO);
      break;
  }
  if (request.stderr_closed) {
    ::posix_spawn_file_actions_addclose(actions.get(), STDERR_FILENO);
  } else {
    ::posix_spawn_file_actions_adddup2(actions.get(), err.fd(), STDERR_FILENO);
  }

  // By convention the first argument is the program itself; the requested ones follow it.
  std::vector<std::string> argv_texts{request.program};
  argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_texts = child_environment(request);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, request.program.c_str(), actions.get(), nullptr,
                                      argv.data(), envp.data());
      error != 0) {
    if (dead_pipe[1] >= 0) ::close(dead_pipe[1]);
    throw_errno("start " + request.program, error);
  }
  // The child has its own duplicate by now, so the parent gives up its copy.
  if (dead_pipe[1] >= 0) ::close(dead_pipe[1]);
  int status = 0;
  // A signal can interrupt the wait without the child having ended, so only other errors are
  // reported.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw_errno("wait for " + request.program, errno);
  }

  ChildRun run;
  // An exit with status 3 gives 3, and an end by signal 9 gives -9, so the two cannot be confused.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  // The files are read only after the child has ended, when its output is complete. An output that
  // was sent elsewhere leaves its file empty.
  run.out = out.contents();
  run.err = err.contents();
  return run;
}

bool full_device_available() { return true; }

bool missing_streams_get_null_device() { return true; }

}  // namespace harness_test
