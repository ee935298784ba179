// The write loop of every file the program writes, on both platforms: a partial write is followed
// by a write of the rest, and a write that takes nothing is a failure instead of a loop forever.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace base {

// Writes all bytes, first to last. `write_some` is one write of the system: the number of bytes it
// took, which may be fewer than given. A write that takes nothing at all, or claims more than it
// was given, is a failure of `operation`.
template <class WriteSome>
std::expected<void, Error> write_all(std::string_view bytes, WriteSome&& write_some,
                                     std::string_view operation) {
  while (!bytes.empty()) {
    const std::expected<std::size_t, Error> written = write_some(bytes);
    if (!written) return std::unexpected(written.error());
    if (*written == 0 || *written > bytes.size()) {
      return std::unexpected(Error{std::string(operation), "the system wrote no bytes", 0});
    }
    bytes.remove_prefix(*written);
  }
  return {};
}

}  // namespace base
