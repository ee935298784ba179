// Resolution of a runfile. Bazel's runfiles tree is a directory of symbolic links: the path goes
// through the link, as Bazel's own runfiles libraries do, and names the file the test depends on.
#include "runfiles_path.hpp"

#include <cstdlib>
#include <system_error>

#include "base/escape.hpp"

namespace review {

namespace {

std::optional<std::string> set_value(const EnvironmentLookup& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Paths come from the environment: in messages they are quoted, their control characters escaped.
std::string in_quotes(std::string_view text) { return base::quote_text(text, '\''); }

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::expected<std::filesystem::path, std::string> runfile_path(
    std::string_view runfile, const EnvironmentLookup& environment,
    const std::filesystem::path& working_directory) {
  std::optional<std::string> directory = set_value(environment, "RUNFILES_DIR");
  if (!directory) directory = set_value(environment, "TEST_SRCDIR");
  if (!directory) {
    return std::unexpected(
        "neither RUNFILES_DIR nor TEST_SRCDIR is set, so the runfile " + in_quotes(runfile) +
        " cannot be found: run the program with `bazel test` or `bazel run`");
  }
  const std::optional<std::string> workspace = set_value(environment, "TEST_WORKSPACE");
  if (!workspace) {
    return std::unexpected("TEST_WORKSPACE is not set, so the runfile " + in_quotes(runfile) +
                           " cannot be found in " + in_quotes(*directory));
  }
  const std::filesystem::path path =
      (working_directory / *directory / *workspace / runfile).lexically_normal();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::is_regular_file(status)) {
    return std::unexpected("the runfile " + in_quotes(runfile) + " is not in the runfiles (" +
                           in_quotes(path.string()) + " is not a file)");
  }
  return path;
}

}  // namespace review
