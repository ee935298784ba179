// Windows: CreateFileW with CREATE_ALWAYS and full sharing, WriteFile in pieces a DWORD can count,
// CloseHandle without a report. The handle is not inheritable.
#include <windows.h>

#include <algorithm>

#include "support/output_file.hpp"
#include "support/path_text.hpp"

namespace review {

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// An existing file at the path is emptied by the open itself, before anything is written.
std::expected<OutputFile, Error> OutputFile::create(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_system_error("open '" + path_to_utf8(path) + "'"));
  }
  // Kept as an integer, INVALID_HANDLE_VALUE would be -1, the value that marks an object owning no
  // handle.
  return OutputFile(reinterpret_cast<std::intptr_t>(file), path);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  // Gives up ownership; otherwise both destructors would close the same handle.
  other.handle_ = -1;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

std::expected<std::size_t, Error> OutputFile::write_some(std::string_view bytes) {
  // The cap keeps the cast from cutting the size: 4 GiB would become 0 in a DWORD, but here it
  // becomes a 1 GiB request.
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD written = 0;
  if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) {
    return std::unexpected(last_system_error("write '" + path_to_utf8(path_) + "'"));
  }
  // May be less than was passed in, so the caller has to go on from this count.
  return static_cast<std::size_t>(written);
}

}  // namespace review
