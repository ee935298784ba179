// A directory of the unit tests' own below the system temporary directory, removed at the end.
#pragma once

#include <filesystem>

namespace review::test {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace review::test
