// Windows: CreateFileW with full sharing on the name itself (FILE_FLAG_OPEN_REPARSE_POINT), which is
// refused when it is a reparse point and otherwise cut to length 0, WriteFile in pieces a DWORD can
// count, CloseHandle without a report. The handle is not inheritable.
#include <windows.h>

#include <algorithm>

#include "support/os/output_file.hpp"
#include "support/os/directories.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::expected<OutputFile, Error> OutputFile::create(const std::filesystem::path& path) {
  const std::string operation = "open " + quoted_path(path);
  // OPEN_ALWAYS rather than CREATE_ALWAYS: a link must be seen before anything of it is changed.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_system_error(operation));
  OutputFile opened(reinterpret_cast<std::intptr_t>(file), path);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    return std::unexpected(last_system_error(operation));
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::unexpected(Error{operation, std::string(link_refusal()), 0});
  }
  if (!SetEndOfFile(file)) return std::unexpected(last_system_error(operation));
  return opened;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

std::expected<std::size_t, Error> OutputFile::write_some(std::string_view bytes) {
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD written = 0;
  if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) {
    return std::unexpected(last_system_error("write " + quoted_path(path_)));
  }
  return static_cast<std::size_t>(written);
}

}  // namespace review
