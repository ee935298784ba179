// A directory of a test's own below the system temporary directory, removed when the test ends,
// and the reading and writing of whole files, for the tests of every layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

class ScratchDirectory {
 public:
  // `on_failure` keeps the directory of a GoogleTest test that failed, for a look at what the
  // test left there.
  enum class Keep : std::uint8_t { never, on_failure };

  // A directory that did not exist before, named after the running GoogleTest test if there is
  // one. Throws std::filesystem::filesystem_error when none can be made.
  explicit ScratchDirectory(Keep keep = Keep::never);
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  // Removes the directory and all it holds, read-only content included.
  ~ScratchDirectory();

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the directory, in the platform's own form.
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  // Makes the file at `relative` hold exactly `contents`, with the directories it needs.
  void write(std::string_view relative, std::string_view contents) const;
  // The names of what the directory holds, in byte order.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
  Keep keep_;
};

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Makes the file hold exactly the text; its directory must exist.
void write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace testkit

