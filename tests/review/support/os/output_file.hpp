// Writing one file whole: opened for writing, created when missing and cut to length 0 when it
// exists, shared with other openers for reading, writing and deleting, and closed with the close
// checked, since a failed close may be the only news of a write the system could not complete
// (NFS, a full quota): it is reported as a failure to write the file. One implementation file per
// platform; write_all is shared.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace review {

// A link (on Windows any reparse point) at the path is refused, not written through. The first
// failure is reported: a write's before the close's.
std::expected<void, base::Error> write_output_file(const std::filesystem::path& path,
                                                   std::string_view contents);

// Writes all bytes, first to last: a partial write is followed by a write of the rest, and a
// write that takes nothing at all is a failure of `operation` (it would otherwise repeat forever).
// `write_some` is one write of the system: the number of bytes it took, which may be fewer than
// given.
template <class WriteSome>
std::expected<void, base::Error> write_all(std::string_view bytes, WriteSome&& write_some,
                                           std::string_view operation) {
  while (!bytes.empty()) {
    const std::expected<std::size_t, base::Error> written = write_some(bytes);
    if (!written) return std::unexpected(written.error());
    if (*written == 0 || *written > bytes.size()) {
      return std::unexpected(base::Error{std::string(operation), "the system wrote no bytes", 0});
    }
    bytes.remove_prefix(*written);
  }
  return {};
}

}  // namespace review
