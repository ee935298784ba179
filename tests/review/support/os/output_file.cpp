// A fixture file through base's writer, its failures naming the path as the review program's
// other messages do.
#include "support/os/output_file.hpp"

#include <utility>

#include "base/files.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::expected<void, base::Error> write_output_file(const std::filesystem::path& path,
                                                   std::string_view contents) {
  auto written = base::write_file(path_to_utf8(path), contents, base::shared_directory_file);
  if (written) return {};
  // The writer's operation is a verb and the path, quoted as base quotes it; the review program
  // quotes paths with quoted_path, which leaves a backslash as it stands.
  base::Error error = std::move(written.error());
  error.operation = error.operation.substr(0, error.operation.find(' ')) + " " + quoted_path(path);
  return std::unexpected(std::move(error));
}

}  // namespace review
