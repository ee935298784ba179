// Windows: CreateProcessW with the three standard handles. Anonymous pipes cannot be read with
// overlapped I/O, so each output goes through a named pipe of its own (a unique name, first
// instance only, no remote clients); the calling thread reads both with overlapped ReadFile and
// waits on both with WaitForMultipleObjects. Handles are only inheritable between their making
// and the closing of our copies right after CreateProcessW, and that whole stretch holds one
// process-wide lock, so a tool started by another thread inherits none of another tool's ends.
// The tool is also given an explicit list of exactly its three handles, so that inheritable
// handles this program itself inherited do not reach it either, and it runs in a job object that
// ends it when this program ends, however that happens. Within that job each tool has one of its
// own, so that a deadline ends the tool and what it started, and nothing of another tool's.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/handle.hpp"
#include "base/utf16.hpp"
#include "base/windows_command_line.hpp"
#include "support/process/tool_process.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

namespace {

std::mutex& inheritance_lock() {
  static std::mutex lock;
  return lock;
}

std::wstring unique_pipe_name() {
  static std::atomic<std::uint64_t> counter{0};
  return L"\\\\.\\pipe\\mg-review-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1));
}

constexpr DWORD pipe_buffer = 64 * 1024;
constexpr const wchar_t* null_device = L"NUL";
constexpr std::size_t read_chunk = 64 * 1024;
// The exit code of a tool ended at a deadline: 1, as the system's own tools end a program.
constexpr UINT ended_at_deadline_code = 1;

// WaitForMultipleObjects's timeout for a wait until `until`: whole milliseconds rounded up, so
// that the wait never ends before it; INFINITE for none.
DWORD wait_timeout(std::optional<std::chrono::steady_clock::time_point> until) {
  if (!until) return INFINITE;
  const auto left = *until - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // INFINITE itself is no limit at all.
  return milliseconds >= static_cast<long long>(INFINITE) ? INFINITE - 1
                                                         : static_cast<DWORD>(milliseconds);
}

// Our reading end of a pipe, created without inheritance; the tool's end is opened by name later.
std::expected<base::Handle, base::Error> make_pipe_server(const std::wstring& name) {
  base::Handle server(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, pipe_buffer,
      pipe_buffer, 0, nullptr));
  if (!server) return std::unexpected(base::last_system_error(std::string(run_binary)));
  return server;
}

}  // namespace

// Named, not anonymous: ToolProcess::Platform holds readers and is not internal to this file.
namespace windows_pipes {

// One pipe being read: at most one overlapped read in flight, into the spare room of its sink.
class PipeReader {
 public:
  PipeReader(HANDLE pipe, Bytes& sink, std::string_view name)
      : pipe_(pipe), sink_(sink), name_(name) {}
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  // The buffer and the OVERLAPPED must outlive the read: cancel it and wait for its end.
  ~PipeReader() {
    if (pending_) {
      CancelIoEx(pipe_, &overlapped_);
      DWORD ignored = 0;
      GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
    }
  }

  std::expected<void, base::Error> init() {
    event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) return std::unexpected(base::last_system_error(name_));
    overlapped_.hEvent = event_.get();
    return {};
  }

  bool done() const { return done_; }
  bool pending() const { return pending_; }
  HANDLE event() const { return event_.get(); }
  bool completed() const { return pending_ && HasOverlappedIoCompleted(&overlapped_); }

  std::expected<void, base::Error> start() {
    const std::span<char> room = sink_.spare(read_chunk);
    const auto size = static_cast<DWORD>(std::min<std::size_t>(room.size(), 1u << 30));
    // A read that completes at once still signals the event and is collected in finish().
    if (ReadFile(pipe_, room.data(), size, nullptr, &overlapped_) ||
        GetLastError() == ERROR_IO_PENDING) {
      pending_ = true;
      return {};
    }
    return end_or_fail(GetLastError());
  }

  std::expected<void, base::Error> finish() {
    DWORD got = 0;
    const BOOL ok = GetOverlappedResult(pipe_, &overlapped_, &got, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    pending_ = false;
    if (ok) {
      sink_.commit(got);
      return {};
    }
    return end_or_fail(error);
  }

 private:
  std::expected<void, base::Error> end_or_fail(DWORD error) {
    // The writer closed its end: this is end of file.
    if (error == ERROR_BROKEN_PIPE) {
      done_ = true;
      return {};
    }
    return std::unexpected(base::system_error(name_, error));
  }

  HANDLE pipe_;
  Bytes& sink_;
  std::string name_;
  base::Handle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  bool done_ = false;
};

}  // namespace windows_pipes

using windows_pipes::PipeReader;

namespace {

// The job that every tool runs in. Its handle is never closed and not inheritable, so the system
// closes it when this program ends, and then ends whatever still runs in it. None when the system
// refuses one; the tools then run without it.
HANDLE tool_job() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return HANDLE{nullptr};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits))) {
      CloseHandle(made);
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

struct Started {
  base::Handle process;
  base::Handle thread;
  base::Handle job;  // the tool's own; none where the system refused it
};

// Everything from making the inheritable handles to closing our copies of them happens under the
// lock; the tool's three handles are the only inheritable ones in existence meanwhile.
std::expected<Started, base::Error> start_tool(const std::filesystem::path& program,
                                               std::wstring& command_line,
                                               const std::filesystem::path& working_directory,
                                               const std::wstring& out_name,
                                               const std::wstring& err_name) {
  const std::string start_failed(run_binary);
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::lock_guard<std::mutex> hold(inheritance_lock());
  base::Handle null_input(CreateFileW(null_device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!null_input) {
    return std::unexpected(
        base::last_system_error("open the null device " + quoted_path(null_device)));
  }
  base::Handle out(CreateFileW(out_name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                               &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return std::unexpected(base::last_system_error(start_failed));
  base::Handle err(CreateFileW(err_name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                               &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!err) return std::unexpected(base::last_system_error(start_failed));

  base::InheritedHandles inherited({null_input.get(), out.get(), err.get()});
  const std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, base::Error> attributes =
      inherited.make(start_failed);
  if (!attributes) return std::unexpected(attributes.error());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input.get();
  startup.StartupInfo.hStdOutput = out.get();
  startup.StartupInfo.hStdError = err.get();
  startup.lpAttributeList = *attributes;
  PROCESS_INFORMATION process{};
  // The application name is given, so there is no search along the PATH; no environment block
  // means the tool inherits ours. It starts suspended so that it is in the job before it can
  // start anything of its own.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr,
                      working_directory.c_str(), &startup.StartupInfo, &process)) {
    return std::unexpected(base::last_system_error(start_failed));
  }
  Started started{base::Handle(process.hProcess), base::Handle(process.hThread), {}};
  // A system without nested jobs may refuse; the tool then runs on without the job.
  if (const HANDLE job = tool_job(); job != nullptr) {
    static_cast<void>(AssignProcessToJobObject(job, started.process.get()));
  }
  // Its own job, nested in that one (or the only one, where that one was refused). Without it a
  // deadline can end the tool alone.
  base::Handle own_job(CreateJobObjectW(nullptr, nullptr));
  if (own_job && AssignProcessToJobObject(own_job.get(), started.process.get())) {
    started.job = std::move(own_job);
  }
  if (ResumeThread(started.thread.get()) == static_cast<DWORD>(-1)) {
    const base::Error error = base::last_system_error(start_failed);
    TerminateProcess(started.process.get(), 1);
    WaitForSingleObject(started.process.get(), INFINITE);
    return std::unexpected(error);
  }
  return started;
}

}  // namespace

struct ToolProcess::Platform {
  base::Handle process;
  base::Handle thread;
  base::Handle job;
  std::array<base::Handle, 2> pipes;  // our ends of the named pipes, by OutputStream
  // Declared after the pipes, so that a read in flight is cancelled before its pipe is closed.
  std::array<std::optional<PipeReader>, 2> readers;
};

void ToolProcess::PlatformDeleter::operator()(Platform* platform) const noexcept {
  delete platform;
}

std::expected<ToolProcess, base::Error> ToolProcess::start(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    std::span<const std::string> arguments) {
  const std::string start_failed(run_binary);
  const std::u8string program_utf8 = program.u8string();
  const std::expected<std::string, base::Error> line = base::windows_command_line(
      std::string_view(reinterpret_cast<const char*>(program_utf8.data()), program_utf8.size()),
      arguments);
  if (!line) return std::unexpected(base::Error{start_failed, line.error().description, 0});
  std::expected<std::wstring, std::string> wide_line = base::to_utf16_exact(*line);
  if (!wide_line) return std::unexpected(base::Error{start_failed, wide_line.error(), 0});

  const std::wstring out_name = unique_pipe_name();
  const std::wstring err_name = unique_pipe_name();
  std::expected<base::Handle, base::Error> out = make_pipe_server(out_name);
  if (!out) return std::unexpected(out.error());
  std::expected<base::Handle, base::Error> err = make_pipe_server(err_name);
  if (!err) return std::unexpected(err.error());

  std::expected<Started, base::Error> started =
      start_tool(program, *wide_line, working_directory, out_name, err_name);
  if (!started) return std::unexpected(started.error());
  PlatformPtr platform(new Platform);
  platform->process = std::move(started->process);
  platform->thread = std::move(started->thread);
  platform->job = std::move(started->job);
  platform->pipes = {std::move(*out), std::move(*err)};
  return ToolProcess(std::move(platform));
}

ToolId ToolProcess::id() const { return reinterpret_cast<ToolId>(platform_->process.get()); }

std::expected<void, base::Error> ToolProcess::begin_reading(Bytes& standard_output,
                                                            Bytes& standard_error) {
  Platform& p = *platform_;
  p.readers[0].emplace(p.pipes[0].get(), standard_output, read_standard_output);
  p.readers[1].emplace(p.pipes[1].get(), standard_error, read_standard_error);
  for (std::optional<PipeReader>& reader : p.readers) {
    if (auto ready = reader->init(); !ready) return ready;
  }
  return {};
}

bool ToolProcess::output_open() const {
  for (const std::optional<PipeReader>& reader : platform_->readers) {
    if (reader && !reader->done()) return true;
  }
  return false;
}

std::expected<bool, base::Error> ToolProcess::wait(
    std::optional<std::chrono::steady_clock::time_point> until) {
  // A read is started on every stream that has none in flight; then the wait is for the first
  // of them to end.
  std::array<HANDLE, 2> events{};
  DWORD waiting = 0;
  for (std::optional<PipeReader>& reader : platform_->readers) {
    if (!reader->done() && !reader->pending()) {
      if (auto started = reader->start(); !started) return std::unexpected(started.error());
    }
    if (reader->pending()) events[waiting++] = reader->event();
  }
  if (waiting == 0) return true;
  const DWORD result = WaitForMultipleObjects(waiting, events.data(), FALSE, wait_timeout(until));
  if (result == WAIT_FAILED) {
    return std::unexpected(base::last_system_error(std::string(wait_for_output)));
  }
  return result != WAIT_TIMEOUT;
}

std::expected<void, base::Error> ToolProcess::read_ready(OutputStream stream) {
  std::optional<PipeReader>& reader = platform_->readers[static_cast<std::size_t>(stream)];
  if (reader && reader->completed()) return reader->finish();
  return {};
}

void ToolProcess::close_output() noexcept {
  for (std::optional<PipeReader>& reader : platform_->readers) reader.reset();
  for (base::Handle& pipe : platform_->pipes) pipe.reset();
}

void ToolProcess::ask_to_end() noexcept {
  Platform& p = *platform_;
  if (!p.job || !TerminateJobObject(p.job.get(), ended_at_deadline_code)) force_to_end();
}

void ToolProcess::force_to_end() noexcept {
  TerminateProcess(platform_->process.get(), ended_at_deadline_code);
}

bool ToolProcess::has_ended() const {
  return WaitForSingleObject(platform_->process.get(), 0) == WAIT_OBJECT_0;
}

namespace {

// How many processes of `job` are running, or nothing where the system does not say.
std::optional<DWORD> active_processes(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                 sizeof(accounting), nullptr)) {
    return std::nullopt;
  }
  return accounting.ActiveProcesses;
}

}  // namespace

bool ToolProcess::await_end(std::optional<std::chrono::steady_clock::time_point> until) {
  return WaitForSingleObject(platform_->process.get(), wait_timeout(until)) == WAIT_OBJECT_0;
}

std::optional<ToolStop> ToolProcess::stopped() const { return std::nullopt; }

bool ToolProcess::others_running() const {
  const Platform& p = *platform_;
  if (!p.job) return false;
  const std::optional<DWORD> active = active_processes(p.job.get());
  const DWORD tool = has_ended() ? 0 : 1;
  return active && *active > tool;
}

std::optional<std::vector<ToolMember>> ToolProcess::others() const {
  const Platform& p = *platform_;
  if (!p.job) return std::vector<ToolMember>{};
  // Room for the ids of the processes that ran when the job was asked; more may have started.
  constexpr DWORD room = 256;
  std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                    room * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!QueryInformationJobObject(p.job.get(), JobObjectBasicProcessIdList, list,
                                 static_cast<DWORD>(buffer.size()), nullptr) &&
      GetLastError() != ERROR_MORE_DATA) {
    return std::nullopt;
  }
  const DWORD tool = GetProcessId(p.process.get());
  std::vector<ToolMember> others;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
    const auto id = static_cast<std::int64_t>(list->ProcessIdList[i]);
    if (id != tool) others.push_back({id, {}});
  }
  return others;
}

// The job is terminated at once: a console program takes no request to end, so there is nothing
// to ask first, and nothing counts as forced.
bool ToolProcess::end_others(std::chrono::milliseconds /*grace*/, std::chrono::milliseconds limit,
                             std::optional<std::chrono::steady_clock::time_point> /*force_by*/) {
  const Platform& p = *platform_;
  if (!p.job) return false;
  TerminateJobObject(p.job.get(), ended_at_deadline_code);
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (others_running() && std::chrono::steady_clock::now() < give_up) {
    Sleep(10);
  }
  return false;
}

std::expected<ExitStatus, base::Error> ToolProcess::reap() {
  DWORD code = 0;
  if (!GetExitCodeProcess(platform_->process.get(), &code)) {
    return std::unexpected(base::last_system_error(std::string(run_binary)));
  }
  return ExitStatus{std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(code)), std::nullopt};
}

}  // namespace review
