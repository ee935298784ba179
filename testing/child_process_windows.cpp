// Windows: CreateProcessW with the command line from base's quoter, an edited environment block,
// and each captured output in a temporary file that goes when its last handle closes (the child
// writes through its copy; the parent reads from the start once the child has ended). The child
// inherits exactly its own standard handles, through the handle-list attribute.
#include <windows.h>

#include <cwctype>
#include <filesystem>

#include "base/handle.hpp"
#include "base/utf16.hpp"
#include "base/windows_command_line.hpp"
#include "child_process.hpp"

namespace testkit {

namespace {

// The TRUE makes handles created with it inheritable, which they must be to go on the child's
// handle list.
SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

// The access decides what the child can do: GENERIC_WRITE discards output, while GENERIC_READ on
// an output stream makes its writes fail.
std::expected<base::Handle, base::Error> open_null_device(DWORD access) {
  base::Handle handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return std::unexpected(base::last_system_error("open the null device"));
  return handle;
}

// The process id keeps names apart between processes running at once, the counter within one
// process. CREATE_ALWAYS empties a file that an earlier process with the same id may have left.
std::expected<base::Handle, base::Error> captured_file() {
  static int counter = 0;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("test-child-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
       ".txt");
  base::Handle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inheritable, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!handle) return std::unexpected(base::last_system_error("create a temporary file"));
  return handle;
}

// The inherited handle shares its file position with this one, so after the child's writes the
// position stands at their end and must be moved back to 0 first.
std::expected<std::string, base::Error> contents(const base::Handle& file) {
  if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return std::unexpected(base::last_system_error("read the child's output"));
  }
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, hence the second condition.
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

// Windows ignores case in variable names, so unsetting PATH must also match an inherited Path. The
// lengths are compared first, which keeps the index valid for both.
bool same_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

// Builds the layout CreateProcessW expects, each entry ended by a NUL and one more NUL after the
// last: A=1 and B=2 become "A=1\0B=2\0\0". Replaced names are dropped before the set ones are
// appended, so a name both unset and set ends up set.
std::wstring environment_block(const ChildRequest& request) {
  std::vector<std::wstring> entries;
  if (wchar_t* strings = GetEnvironmentStringsW(); strings != nullptr) {
    // The strings lie back to back, so the length plus one leads to the next, and an empty string
    // ends the block. For "=C:=C:\dir" the search from index 1 finds the '=' at index 3, giving
    // the name "=C:".
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text(entry);
      // Names may start with '=' (the per-drive directories), so the separator is searched
      // for after the first character.
      const std::wstring name = text.substr(0, text.find(L'=', 1));
      bool replaced = false;
      for (const auto& unset : request.unset_env)
        replaced = replaced || same_name(base::to_utf16(unset), name);
      for (const auto& [set, value] : request.set_env)
        replaced = replaced || same_name(base::to_utf16(set), name);
      if (!replaced) entries.push_back(text);
    }
    // The block is the caller's to free; the entries kept are copies.
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : request.set_env) {
    entries.push_back(base::to_utf16(name + "=" + value));
  }
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// The handle that standard stream `which` of the child is, as `stream` asks; `owned` keeps one
// made here open until the child has started, `capture` one whose contents the parent reads.
std::expected<HANDLE, base::Error> arrange(DWORD which, Stream stream, base::Handle& owned,
                                           base::Handle& capture) {
  // The returned handle is only borrowed: `owned`, `capture` or this process itself holds it, so
  // the caller must not close it.
  switch (stream) {
    case Stream::captured:
      // Standard input has nothing to capture and falls through to the null device.
      if (which != STD_INPUT_HANDLE) {
        std::expected<base::Handle, base::Error> file = captured_file();
        if (!file) return std::unexpected(file.error());
        capture = std::move(*file);
        return capture.get();
      }
      [[fallthrough]];
    case Stream::null_device: {
      std::expected<base::Handle, base::Error> device =
          open_null_device(which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE);
      if (!device) return std::unexpected(device.error());
      owned = std::move(*device);
      return owned.get();
    }
    case Stream::inherited: {
      // The caller's own handle, which the handle list requires to be inheritable.
      const HANDLE own = GetStdHandle(which);
      // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE on
      // failure; neither can be marked. The mark is set on this process's own handle and stays
      // after the call.
      if (own != nullptr && own != INVALID_HANDLE_VALUE) {
        SetHandleInformation(own, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      }
      return own;
    }
    // A null handle means no stream. When all three are null, start_child turns inheritance off
    // altogether.
    case Stream::closed:
      return nullptr;
    case Stream::full_device:
      return std::unexpected(
          base::Error{"start a child", "Windows has no device that refuses every write", 0});
    case Stream::pipe_without_reader: {
      HANDLE reader = nullptr;
      HANDLE writer = nullptr;
      if (!CreatePipe(&reader, &writer, &inheritable, 0)) {
        return std::unexpected(base::last_system_error("create a pipe"));
      }
      // Both ends were made inheritable, so the reader has to be closed before the child starts; a
      // reader still open would let the writes succeed.
      CloseHandle(reader);
      owned.reset(writer);
      return writer;
    }
    // For an output stream the handle lacks write access, so the child's writes are refused.
    case Stream::read_only: {
      std::expected<base::Handle, base::Error> device = open_null_device(GENERIC_READ);
      if (!device) return std::unexpected(device.error());
      owned = std::move(*device);
      return owned.get();
    }
  }
  return nullptr;
}

}  // namespace

// The open process handle keeps the id from being reused, so `id` names this child for as long as
// the State lives. `out` and `err` stay empty unless captured.
struct Child::State {
  base::Handle process;
  DWORD id = 0;
  bool done = false;  // waited for or detached
  base::Handle out;
  base::Handle err;
};

// Prepares the command line and environment, arranges the three streams, limits what is inherited
// and then creates the process. An error before that point leaves no child, and the local owners
// close their handles.
std::expected<Child, base::Error> start_child(const ChildRequest& request) {
  const std::string start_failed = "start " + request.program;
  const std::expected<std::string, base::Error> line =
      base::windows_command_line(request.program, request.args);
  // The quoter's description is put under the "start" text, so that the error names the program.
  if (!line) return std::unexpected(base::Error{start_failed, line.error().description, 0});
  // Not const, because CreateProcessW may write into the command-line buffer.
  std::wstring command_line = base::to_utf16(*line);
  std::wstring environment = environment_block(request);
  const std::wstring program = base::to_utf16(request.program);

  auto state = std::make_unique<Child::State>();
  // Keeps this process's handles open until the function returns, which is after CreateProcessW
  // has given the child its own. Closing them then leaves the child's as the ones in use.
  std::array<base::Handle, 3> owned;
  base::Handle no_capture;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  // Without this flag the three handle slots below would be ignored.
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  for (const auto& [which, stream, slot, own, capture] :
       {std::tuple{STD_INPUT_HANDLE, request.stdin_stream, &startup.StartupInfo.hStdInput,
                   &owned[0], &no_capture},
        std::tuple{STD_OUTPUT_HANDLE, request.stdout_stream, &startup.StartupInfo.hStdOutput,
                   &owned[1], &state->out},
        std::tuple{STD_ERROR_HANDLE, request.stderr_stream, &startup.StartupInfo.hStdError,
                   &owned[2], &state->err}}) {
    std::expected<HANDLE, base::Error> handle = arrange(which, stream, *own, *capture);
    if (!handle) return std::unexpected(handle.error());
    *slot = *handle;
  }

  // Declared outside the `if` below because the attribute list made from it must live until
  // CreateProcessW has returned.
  base::InheritedHandles inherited({startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput,
                                    startup.StartupInfo.hStdError});
  const bool inherits = startup.StartupInfo.hStdInput != nullptr ||
                        startup.StartupInfo.hStdOutput != nullptr ||
                        startup.StartupInfo.hStdError != nullptr;
  // The environment block is UTF-16; without this flag it would be read as ANSI text.
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  // Inheritance alone would pass on every inheritable handle of this process, including those made
  // for another child. The list narrows it to the standard ones.
  if (inherits) {
    const std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, base::Error> attributes =
        inherited.make(start_failed);
    if (!attributes) return std::unexpected(attributes.error());
    startup.lpAttributeList = *attributes;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  if (request.own_group) flags |= CREATE_NEW_PROCESS_GROUP;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, inherits ? TRUE : FALSE,
                      flags, environment.data(),
                      request.working_directory.empty() ? nullptr
                                                        : request.working_directory.c_str(),
                      &startup.StartupInfo, &process)) {
    return std::unexpected(base::last_system_error(start_failed));
  }
  // Closing the thread handle does not affect the running thread; only the process handle is
  // needed later, to wait, terminate and read the exit code.
  CloseHandle(process.hThread);
  state->process.reset(process.hProcess);
  state->id = process.dwProcessId;
  return Child(std::move(state));
}

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

// TerminateProcess returns before the process is gone, so the wait is what ensures it has ended.
Child::~Child() {
  if (state_ == nullptr || state_->done) return;
  TerminateProcess(state_->process.get(), 9);
  WaitForSingleObject(state_->process.get(), INFINITE);
}

std::uint64_t Child::id() const { return state_->id; }

std::expected<ChildRun, base::Error> Child::wait() {
  if (WaitForSingleObject(state_->process.get(), INFINITE) == WAIT_FAILED) {
    return std::unexpected(base::last_system_error("wait for the child"));
  }
  // Set before the later steps that can fail, as the process has ended and the destructor has
  // nothing left to do.
  state_->done = true;
  DWORD code = 0;
  if (!GetExitCodeProcess(state_->process.get(), &code)) {
    return std::unexpected(base::last_system_error("read the child's exit code"));
  }
  ChildRun run;
  // Codes above the signed range turn negative: 0xC0000005 becomes -1073741819. `signal` stays 0
  // here, so a child ended by kill() with its default shows exit code 9, where POSIX shows signal
  // 9.
  run.exit_code = static_cast<std::int32_t>(code);
  for (const auto& [file, text] : {std::pair{&state_->out, &run.out}, {&state_->err, &run.err}}) {
    if (!*file) continue;
    std::expected<std::string, base::Error> got = contents(*file);
    if (!got) return std::unexpected(got.error());
    *text = std::move(*got);
  }
  return run;
}

// Leaves `done` false, so wait() can still collect the code and outputs, and the destructor still
// waits if nobody does.
std::expected<void, base::Error> Child::kill(unsigned code) {
  if (!TerminateProcess(state_->process.get(), code)) {
    return std::unexpected(base::last_system_error("end the child"));
  }
  return {};
}

// Closing the process handle later does not end the process. A captured file lasts until the child
// has closed its handle too.
void Child::detach() { state_->done = true; }

bool full_device_available() { return false; }

bool closed_stream_leaves_free_number() { return false; }

}  // namespace testkit
