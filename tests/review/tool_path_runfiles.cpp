// The Bazel build's tool_executable_path: the tool is the test's data dependency, found in the
// runfiles before main runs. The build names its runfile with MG_TOOL_RUNFILE.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "runfiles_path.hpp"
#include "tool_path.hpp"

namespace review {

namespace {

// A setup that cannot run ends as the harness ends one: an error line and status 101.
std::string resolved_tool_path() {
  std::error_code error;
  const std::filesystem::path working_directory = std::filesystem::current_path(error);
  if (error) {
    std::fprintf(stderr, "error: cannot find the tool under test: no working directory: %s\n",
                 error.message().c_str());
    std::exit(101);
  }
  const std::expected<std::filesystem::path, std::string> path =
      runfile_path(MG_TOOL_RUNFILE, process_environment, working_directory);
  if (!path) {
    std::fprintf(stderr, "error: cannot find the tool under test: %s\n", path.error().c_str());
    std::exit(101);
  }
  return path->string();
}

const std::string resolved = resolved_tool_path();

}  // namespace

const std::string_view tool_executable_path = resolved;

}  // namespace review
