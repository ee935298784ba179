// Join, make the parent, open, write everything; the platform parts live in OutputFile.
#include "support/steps/project_file.hpp"

#include "support/os/directories.hpp"
#include "support/os/output_file.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::expected<void, Error> try_write_project_file(const std::filesystem::path& scratch_root,
                                                  std::string_view relative,
                                                  std::string_view contents) {
  const std::filesystem::path path = join_relative(scratch_root, relative);
  if (const std::filesystem::path parent = path.parent_path(); !parent.empty()) {
    if (auto made = make_directories(parent); !made) return made;
  }
  std::expected<OutputFile, Error> file = OutputFile::create(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return write_all(
      contents, [&](std::string_view rest) { return file->write_some(rest); },
      "write " + quoted_path(path));
}

}  // namespace review
