// Join, make the parent, write the file whole; the platform parts live in write_output_file.
#include "support/steps/project_file.hpp"

#include "support/os/directories.hpp"
#include "support/os/output_file.hpp"
#include "support/text/path_text.hpp"

namespace review {

std::expected<void, base::Error> try_write_project_file(const std::filesystem::path& scratch_root,
                                                        std::string_view relative,
                                                        std::string_view contents) {
  const std::filesystem::path path = join_relative(scratch_root, relative);
  if (const std::filesystem::path parent = path.parent_path(); !parent.empty()) {
    if (auto made = make_directories(parent); !made) return made;
  }
  return write_output_file(path, contents);
}

}  // namespace review
