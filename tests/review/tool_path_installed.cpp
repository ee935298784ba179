// The installed program's tool_executable_path: the stand-in installed with it, found from the
// program's own file, so that the installation can be moved and never reaches back into the tree
// that built it. The build names the stand-in's place relative to the program's directory with
// MG_TOOL_FROM_PROGRAM (such as "../libexec/mossgate-review/mossgate").
#include <filesystem>
#include <string>

#include "support/os/system_info.hpp"
#include "support/text/path_text.hpp"
#include "tool_path.hpp"

namespace review {

namespace {

std::expected<std::string, base::Error> resolved_tool_path() {
  auto program = own_executable_path();
  if (!program) return std::unexpected(std::move(program.error()));
  const std::filesystem::path tool =
      (program->parent_path() / std::filesystem::path(MG_TOOL_FROM_PROGRAM)).lexically_normal();
  return path_to_utf8(tool);
}

}  // namespace

std::expected<std::string_view, base::Error> tool_executable_path() {
  static const std::expected<std::string, base::Error> resolved = resolved_tool_path();
  if (!resolved) return std::unexpected(resolved.error());
  return *resolved;
}

}  // namespace review
