// POSIX: posix_spawn, with each captured output in a temporary file that is unlinked as soon as it
// is made (the child writes through its copy of the descriptor, the parent reads from offset 0
// once the child has ended), so that no pipe needs draining. Every descriptor made here is
// close-on-exec, so that only the child's three copies reach it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "base/eintr.hpp"
#include "base/file_descriptor.hpp"
#include "base/process_group.hpp"
#include "base/spawn_setup.hpp"
#include "child_process.hpp"

// POSIX leaves this declaration to the program. It stands outside the namespace because it names
// the C library's variable.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace testkit {

namespace {

// mkostemp writes the chosen name over the X's in place, so the path is a mutable string and the
// unlink below gets the real name.
std::expected<base::FileDescriptor, base::Error> captured_file() {
  std::string path = (std::filesystem::temp_directory_path() / "test-child-XXXXXX").string();
  base::FileDescriptor fd(::mkostemp(path.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(base::last_system_error("create a temporary file"));
  ::unlink(path.c_str());
  return fd;
}

// Reads the whole file with explicit offsets. The child's descriptor shares its file position with
// this one, so a plain read would start where the child stopped writing and find nothing.
std::expected<std::string, base::Error> contents(const base::FileDescriptor& fd) {
  std::string text;
  std::array<char, 65536> buffer{};
  // 100000 bytes come as at most 65536 at a time, for instance 65536 and then 34464; the pread
  // after that returns 0, which is the end.
  for (off_t offset = 0;;) {
    const ssize_t got = base::retry_on_eintr(
        [&] { return ::pread(fd.get(), buffer.data(), buffer.size(), offset); });
    if (got < 0) return std::unexpected(base::last_system_error("read the child's output"));
    if (got == 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
}

// An entry without '=' is taken whole as the name, since substr then runs to the end.
std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Inherited entries named in either list are dropped first and the set_env ones appended after, so
// a set variable does not also keep its inherited value. A name in both lists ends up set. Names
// compare case-sensitively.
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

// The pointers lead into the strings of `texts`, which must stay alive and unchanged while they
// are used. The null at the end is how posix_spawn finds the length of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

// It goes into a Child only after posix_spawn has succeeded, so the destructor does not meet the
// initial pid of -1, which kill() would take as every process it may signal.
struct Child::State {
  pid_t pid = -1;
  bool own_group = false;  // it leads a process group, which ends with it
  bool done = false;       // waited for or detached
  // Both stay empty unless the stream is captured, and wait() reads only those that are open.
  base::FileDescriptor out;
  base::FileDescriptor err;
};

namespace {

// Sets up descriptor `fd` of the child as `stream` asks. `kept` holds what the parent must keep
// open until the child has started.
std::expected<void, base::Error> arrange(base::SpawnSetup& setup, int fd, Stream stream,
                                         base::FileDescriptor& capture,
                                         std::vector<base::FileDescriptor>& kept) {
  // The calls below only record actions; the child carries them out, in the order added, before it
  // executes the program. Descriptors they name must therefore still be open at posix_spawn.
  posix_spawn_file_actions_t* actions = setup.actions();
  switch (stream) {
    case Stream::captured:
      if (fd != STDIN_FILENO) {
        std::expected<base::FileDescriptor, base::Error> file = captured_file();
        if (!file) return std::unexpected(file.error());
        // The caller's State owns the file from here on. The dup2 copy in the child is not
        // close-on-exec, so it survives into the program while the original number does not.
        capture = std::move(*file);
        ::posix_spawn_file_actions_adddup2(actions, capture.get(), fd);
        return {};
      }
      [[fallthrough]];
    case Stream::null_device:
      ::posix_spawn_file_actions_addopen(actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
      return {};
    case Stream::inherited:
      return {};
    case Stream::closed:
      ::posix_spawn_file_actions_addclose(actions, fd);
      return {};
    case Stream::full_device:
      ::posix_spawn_file_actions_addopen(actions, fd, "/dev/full", O_WRONLY, 0);
      return {};
    case Stream::pipe_without_reader: {
      std::array<int, 2> ends{-1, -1};
      if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::unexpected(base::last_system_error("create a pipe"));
      }
      ::close(ends[0]);
      // With the reading end closed above, a write by the child raises SIGPIPE or fails with
      // EPIPE. The writing end must stay open here until the child has made its copy.
      kept.emplace_back(ends[1]);
      ::posix_spawn_file_actions_adddup2(actions, ends[1], fd);
      return {};
    }
    // Differs from null_device for the outputs: writing to a descriptor opened with O_RDONLY fails
    // with EBADF.
    case Stream::read_only:
      ::posix_spawn_file_actions_addopen(actions, fd, "/dev/null", O_RDONLY, 0);
      return {};
  }
  return {};
}

}  // namespace

// Records the stream set-up, the directory and the attributes, then builds argv and the
// environment and spawns. A failure before the spawn leaves no child, and the local owners close
// what was opened.
std::expected<Child, base::Error> start_child(const ChildRequest& request) {
  base::SpawnSetup setup;
  auto state = std::make_unique<Child::State>();
  std::vector<base::FileDescriptor> kept;
  // Fills the capture slot for standard input, for which arrange() never makes a file.
  base::FileDescriptor unused;
  for (const auto& [fd, stream, capture] :
       {std::tuple<int, Stream, base::FileDescriptor*>{STDIN_FILENO, request.stdin_stream, &unused},
        {STDOUT_FILENO, request.stdout_stream, &state->out},
        {STDERR_FILENO, request.stderr_stream, &state->err}}) {
    if (auto arranged = arrange(setup, fd, stream, *capture, kept); !arranged) {
      return std::unexpected(arranged.error());
    }
  }
  // The child changes directory before it executes the program, so a relative program path is
  // resolved from the new directory.
  if (!request.working_directory.empty()) {
    ::posix_spawn_file_actions_addchdir_np(setup.actions(), request.working_directory.c_str());
  }
  // An attribute set below takes effect only if its flag is set too.
  short flags = 0;
  // Group 0 means a new group numbered like the child's pid, which is why the destructor can pass
  // that pid to signal_group.
  if (request.own_group) {
    ::posix_spawnattr_setpgroup(setup.attributes(), 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  // An ignored signal stays ignored across exec, so a parent that ignores SIGPIPE would otherwise
  // hand that on.
  if (request.default_sigpipe) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::posix_spawnattr_setsigdefault(setup.attributes(), &pipe_signal);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  ::posix_spawnattr_setflags(setup.attributes(), flags);

  std::vector<std::string> argv_texts{request.program};
  argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_texts = child_environment(request);
  // Taken only once both vectors are complete, because a later insertion could move the strings
  // and leave these pointers dangling.
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);
  // posix_spawn returns its error number instead of setting errno, so the number is passed on
  // explicitly.
  if (const int error = ::posix_spawn(&state->pid, request.program.c_str(), setup.actions(),
                                      setup.attributes(), argv.data(), envp.data());
      error != 0) {
    return std::unexpected(base::system_error("start " + request.program, error));
  }
  state->own_group = request.own_group;
  return Child(std::move(state));
}

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
// A moved-from Child has a null state_, which the destructor checks for.
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

// Kills and then reaps, so that no zombie is left. It also runs after kill(), which leaves `done`
// false.
Child::~Child() {
  if (state_ == nullptr || state_->done) return;
  // Its group's number stays its own while it is unreaped, so the group is killed with it.
  if (state_->own_group) base::signal_group(state_->pid, SIGKILL);
  ::kill(state_->pid, SIGKILL);
  int status = 0;
  base::retry_on_eintr([&] { return ::waitpid(state_->pid, &status, 0); });
}

std::uint64_t Child::id() const { return static_cast<std::uint64_t>(state_->pid); }

std::expected<ChildRun, base::Error> Child::wait() {
  int status = 0;
  if (base::retry_on_eintr([&] { return ::waitpid(state_->pid, &status, 0); }) < 0) {
    return std::unexpected(base::last_system_error("wait for the child"));
  }
  // Set before the outputs are read: the pid is already reaped and may be given to another
  // process, so the destructor must not signal it even if reading fails.
  state_->done = true;
  ChildRun run;
  // Without WUNTRACED waitpid reports only ended children, so one of the two applies. Exit code 3
  // gives status() 3; SIGKILL leaves exit_code empty and gives -9.
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  for (const auto& [fd, text] : {std::pair{&state_->out, &run.out}, {&state_->err, &run.err}}) {
    if (!*fd) continue;
    std::expected<std::string, base::Error> got = contents(*fd);
    if (!got) return std::unexpected(got.error());
    *text = std::move(*got);
  }
  return run;
}

// The code is ignored, since a signal carries none. Only the child itself is signalled, not its
// group, and it remains to be reaped by wait() or the destructor.
std::expected<void, base::Error> Child::kill(unsigned) {
  if (::kill(state_->pid, SIGKILL) != 0) return std::unexpected(base::last_system_error("end the child"));
  return {};
}

// Makes the destructor return early. The parent's capture descriptors still close with the State,
// while the child keeps its own copies.
void Child::detach() { state_->done = true; }

bool full_device_available() { return true; }

bool closed_stream_leaves_free_number() { return true; }

}  // namespace testkit
