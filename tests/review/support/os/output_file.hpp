// A file opened for writing, created when missing and cut to length 0 when it exists, shared with
// other openers for reading, writing and deleting. Closed by the destructor, which reports nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace review {

class OutputFile {
 public:
  static std::expected<OutputFile, Error> create(const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // One write of the system: the number of bytes it took, which may be fewer than given.
  std::expected<std::size_t, Error> write_some(std::string_view bytes);

 private:
  explicit OutputFile(std::intptr_t handle, std::filesystem::path path)
      : handle_(handle), path_(std::move(path)) {}

  std::intptr_t handle_;  // a descriptor or a HANDLE, -1 when moved from
  std::filesystem::path path_;
};

// Writes all bytes, first to last: a partial write is followed by a write of the rest, and a
// write that takes nothing at all is a failure of `operation` (it would otherwise repeat forever).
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

}  // namespace review
