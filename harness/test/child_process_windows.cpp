// Windows child processes for the harness's tests: CreateProcessW with the outputs in temporary
// files, the arguments quoted the way the child's runtime splits them, and an edited environment.
#include <windows.h>

#include <cwctype>
#include <filesystem>
#include <stdexcept>

#include "child_process.hpp"
#include "base/error.hpp"
#include "base/utf16.hpp"

namespace harness_test {
namespace {


// Call this directly after the function that failed, since a later system call may overwrite the
// thread's last error.
[[noreturn]] void throw_last_error(const std::string& doing) {
  throw std::runtime_error(doing + ": " + base::system_error_text(GetLastError()));
}

// Closes its handle when it goes out of scope. Both null and INVALID_HANDLE_VALUE count as no
// handle, because Windows functions report failure with either: CreateFileW with the latter, many
// others with null.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens a file whose handle a child process can inherit; the caller must close it. The wide
// sharing flags let the file be opened again for reading, or removed, while another handle to it
// is still open.
HANDLE inheritable_file(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  const HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &attributes, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw_last_error("open a file for the child");
  return handle;
}

// A temporary file named after this process and a counter, removed again when the object ends.
class TempFile {
 public:
  TempFile() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("harness-test-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++counter) + ".txt");
    // CREATE_ALWAYS empties a file of the same name that an earlier process with the same id may
    // have left behind.
    handle_ = inheritable_file(path_.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    close();
    // The overload with an error code does not throw for a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  HANDLE handle() const { return handle_; }
  void close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    // Resetting the handle makes a second call do nothing: run_child closes early, and the
    // destructor calls this again.
    handle_ = INVALID_HANDLE_VALUE;
  }
  // Read with ReadFile rather than a stream: GCC 12 at -O3 warns falsely about the stream
  // buffer's pointers.
  std::string contents() const {
    // The handle kept by the object is open for writing only, so reading takes a second one, which
    // starts at the beginning of the file.
    const Handle file(CreateFileW(path_.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) throw_last_error("open the child's output");
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    // At the end of a file ReadFile succeeds with zero bytes, so both conditions are needed to
    // stop.
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
      text.append(buffer, got);
    }
    return text;
  }

 private:
  std::filesystem::path path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// One argument as the Microsoft C runtime reads it back: backslashes are literal except before
// a double quote, where they are doubled.
std::wstring quote_argument(const std::wstring& argument) {
  // An empty argument must go on to be quoted, or it would vanish from the command line and shift
  // the ones after it.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  // Backslashes are counted and held back, because how many to write depends on the character
  // after them.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a double quote, n backslashes become 2n + 1: the pairs stand for the literal ones and
    // the last escapes the quote. Thus a\"b, with one backslash, is written with three before the
    // quote. Before any other character they stay as they are.
    if (c == L'"')
      quoted.append(backslashes * 2 + 1, L'\\');
    else
      quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes stand before the closing quote and are doubled so that they do not escape
  // it: a path ending in one backslash gets two.
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// Windows ignores case in variable names, so a request for PATH must also replace an inherited
// Path.
bool same_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

// Builds the form that CreateProcessW expects: "NAME=value" strings one after the other, each
// ended by a null character, with one more null after the last. Inherited entries that the request
// sets or unsets are left out before the new ones are added.
std::wstring environment_block(const ChildRequest& request) {
  std::vector<std::wstring> entries;
  if (wchar_t* strings = GetEnvironmentStringsW(); strings != nullptr) {
    // The system's block has the same layout, so each step skips one string and its terminator,
    // and an empty string marks the end.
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
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : request.set_env) entries.push_back(base::to_utf16(name + "=" + value));
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

ChildRun run_child(const ChildRequest& request) {
  TempFile out;
  TempFile err;
  const Handle input(inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING));

  // Windows passes one command line rather than a list, so every part is quoted separately. The
  // string is not const because CreateProcessW may modify the buffer it is given.
  std::wstring command_line = quote_argument(base::to_utf16(request.program));
  for (const std::string& argument : request.args)
    command_line += L" " + quote_argument(base::to_utf16(argument));
  std::wstring environment = environment_block(request);
  const std::wstring program = base::to_utf16(request.program);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag the child gets exactly the three handles set below, and a null one means that
  // the stream is missing.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = request.stdin_closed ? nullptr : input.get();
  HANDLE dead_pipe = nullptr;
  if (request.stdout_target == StdoutTarget::pipe_without_reader) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    HANDLE reader = nullptr;
    if (CreatePipe(&reader, &dead_pipe, &attributes, 0) == 0) throw_last_error("create a pipe");
    // The reading end is inheritable too, so it must be closed before the child starts. Otherwise
    // the child would hold a reader itself and its writes would not fail.
    CloseHandle(reader);
  }
  // Closes the writing end on every way out, including the exception below; it holds null when no
  // pipe was made.
  const Handle dead_pipe_owner(dead_pipe);
  startup.hStdOutput = request.stdout_target == StdoutTarget::file                  ? out.handle()
                       : request.stdout_target == StdoutTarget::pipe_without_reader ? dead_pipe
                                                                                    : nullptr;
  startup.hStdError = request.stderr_closed ? nullptr : err.handle();
  PROCESS_INFORMATION process{};
  // Handles are inherited only because TRUE is passed here, in addition to their own inheritable
  // mark. The Unicode flag is needed because the environment block is UTF-16.
  if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                     &process) == 0) {
    throw_last_error("start " + request.program);
  }
  // The new process comes with two handles that the parent must close, one for the process and one
  // for its first thread.
  const Handle process_handle(process.hProcess);
  const Handle thread_handle(process.hThread);
  out.close();
  err.close();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);

  ChildRun run;
  // Exit codes are unsigned in Windows, so one with the top bit set turns negative: 0xC0000005
  // becomes -1073741819.
  run.exit_code = static_cast<int>(code);
  run.out = out.contents();
  run.err = err.contents();
  return run;
}

bool full_device_available() { return false; }

bool missing_streams_get_null_device() { return false; }

}  // namespace harness_test
