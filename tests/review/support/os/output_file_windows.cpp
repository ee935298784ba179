// Windows: CreateFileW with full sharing on the name itself (FILE_FLAG_OPEN_REPARSE_POINT), which
// is refused when it is a reparse point and otherwise cut to length 0, WriteFile in pieces a DWORD
// can count, CloseHandle checked. The handle is not inheritable.
#include <windows.h>

#include <algorithm>

#include "base/handle.hpp"
#include "support/os/directories.hpp"
#include "support/os/output_file.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::expected<void, base::Error> write_output_file(const std::filesystem::path& path,
                                                   std::string_view contents) {
  const std::string open_operation = "open " + quoted_path(path);
  // OPEN_ALWAYS rather than CREATE_ALWAYS: a link must be seen before anything of it is changed.
  base::Handle file(CreateFileW(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return std::unexpected(base::last_system_error(open_operation));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    return std::unexpected(base::last_system_error(open_operation));
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::unexpected(base::Error{open_operation, std::string(link_refusal()), 0});
  }
  if (!SetEndOfFile(file.get())) return std::unexpected(base::last_system_error(open_operation));

  const std::string operation = "write " + quoted_path(path);
  const auto write_some = [&](std::string_view rest) -> std::expected<std::size_t, base::Error> {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), rest.data(), chunk, &written, nullptr)) {
      return std::unexpected(base::last_system_error(operation));
    }
    return static_cast<std::size_t>(written);
  };
  const std::expected<void, base::Error> written = write_all(contents, write_some, operation);
  const std::expected<void, base::Error> closed = file.close(operation);
  return written ? closed : written;
}

}  // namespace review
