// POSIX only: the owner of one file descriptor, closed when the owner goes.
#pragma once

#include <expected>
#include <string>

#include "base/error.hpp"

namespace base {

class FileDescriptor {
 public:
  FileDescriptor() noexcept = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held, if any, without a word on failure, and holds `fd` instead: for
  // paths that have already failed, or where nothing was written.
  void reset(int fd = -1) noexcept;

  // Closes the descriptor and reports what the system says, since a failed close may be the only
  // news of a lost write (NFS, a full disk). The owner is empty afterwards either way.
  std::expected<void, Error> close(std::string operation);

 private:
  int fd_ = -1;
};

}  // namespace base
