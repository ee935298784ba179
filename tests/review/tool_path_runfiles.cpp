// The Bazel build's tool_executable_path: the tool is the test's data dependency, found in the
// runfiles when a test case first runs it. The build names its runfile with MG_TOOL_RUNFILE.
#include <system_error>

#include "runfiles_path.hpp"
#include "tool_path.hpp"

namespace review {

namespace {

constexpr std::string_view operation = "find the tool under test";

std::expected<std::string, base::Error> resolved_tool_path() {
  std::error_code error;
  const std::filesystem::path working_directory = std::filesystem::current_path(error);
  if (error) {
    return std::unexpected(
        base::Error{std::string(operation), "no working directory: " + error.message(), 0});
  }
  std::expected<std::filesystem::path, std::string> path =
      runfile_path(MG_TOOL_RUNFILE, process_environment, working_directory);
  if (!path) return std::unexpected(base::Error{std::string(operation), std::move(path.error()), 0});
  return path->string();
}

}  // namespace

std::expected<std::string_view, base::Error> tool_executable_path() {
  static const std::expected<std::string, base::Error> resolved = resolved_tool_path();
  if (!resolved) return std::unexpected(resolved.error());
  return *resolved;
}

}  // namespace review
