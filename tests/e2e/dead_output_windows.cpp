// Windows: CreateProcessW with the dead output as the standard output handle and an anonymous
// pipe as standard error. Only the handles for the program are inheritable.
#include <windows.h>

#include <array>
#include <bit>

#include "dead_output.hpp"

namespace review::e2e {

namespace {

// Runs a program whose standard output cannot take its writes, keeps its standard error and
// returns its exit code. open_dead fills a Handle with the chosen output, CreateProcessW passes it
// on with a null input and the write end of a pipe, and the parent then drops its copies and reads
// the pipe until it breaks. Only then does it wait for the process. Each Handle closes what it
// owns on every return path, after the error text has been built from GetLastError.
std::string failed(const char* what) {
  return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  // For an empty Handle only: what is written through the pointer replaces the old value without
  // closing it.
  HANDLE* out() { return &handle_; }
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, while an unset handle here is null, so
  // both are checked.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

std::expected<void, std::string> open_dead(DeadOutput output, Handle& dead) {
  switch (output) {
    case DeadOutput::full_device:
      return std::unexpected(std::string("no such device"));
    case DeadOutput::pipe_without_reader: {
      Handle reader;
      if (!CreatePipe(reader.out(), dead.out(), &inheritable, 0)) {
        return std::unexpected(failed("CreatePipe"));
      }
      return {};  // the reading end closes here
    }
    case DeadOutput::read_only_handle:
      *dead.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (!dead.valid()) return std::unexpected(failed("CreateFileW NUL"));
      return {};
  }
  return std::unexpected(std::string("unknown output"));
}

}  // namespace

std::optional<std::string> unavailable(DeadOutput output) {
  if (output == DeadOutput::full_device) {
    return "Windows has no device that refuses every write for want of space";
  }
  return std::nullopt;
}

std::expected<DeadOutputRun, std::string> run_with_dead_stdout(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    DeadOutput output) {
  Handle dead;
  if (auto opened = open_dead(output, dead); !opened) return std::unexpected(opened.error());
  Handle null_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!null_input.valid()) return std::unexpected(failed("CreateFileW NUL"));
  Handle err_read;
  Handle err_write;
  if (!CreatePipe(err_read.out(), err_write.out(), &inheritable, 0)) {
    return std::unexpected(failed("CreatePipe"));
  }
  // CreatePipe made both ends inheritable, but the program needs only the write end.
  SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input.get();
  startup.hStdOutput = dead.get();
  startup.hStdError = err_write.get();
  // CreateProcessW may write into the command line, so it needs a buffer of its own. The quotes
  // keep a path with spaces together as one argument.
  std::wstring line = L"\"" + program.native() + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      working_directory.c_str(), &startup, &process)) {
    return std::unexpected(failed("CreateProcessW"));
  }
  Handle process_handle(process.hProcess);
  Handle thread_handle(process.hThread);
  // The parent's copy of err_write must go before the loop below: while it stays open, the pipe
  // never breaks and ReadFile would wait forever.
  dead.reset();
  null_input.reset();
  err_write.reset();

  DeadOutputRun run;
  std::array<char, 4096> buffer{};
  DWORD got = 0;
  // ReadFile fails once the last write end is closed, which is the normal way out. Reading comes
  // before the wait so that a program with much to say does not block on a full pipe.
  while (ReadFile(err_read.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0) {
    run.stderr_bytes.append(buffer.data(), got);
  }
  if (WaitForSingleObject(process_handle.get(), INFINITE) == WAIT_FAILED) {
    return std::unexpected(failed("WaitForSingleObject"));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_handle.get(), &code)) {
    return std::unexpected(failed("GetExitCodeProcess"));
  }
  // Keeps the bits and changes only the sign: 0xC000013A becomes -1073741510. There are no signals
  // here, so exit_code is set in every run returned.
  run.exit_code = std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(code));
  run.ended = "exit " + std::to_string(*run.exit_code);
  return run;
}

}  // namespace review::e2e
