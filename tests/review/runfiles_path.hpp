// Where a file of a Bazel test's runfiles is, from the variables with which Bazel starts a test.
// The Bazel build of the review program finds the tool under test this way.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace review {

// The value of an environment variable, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> process_environment(std::string_view name);

// The absolute path of `runfile`, a path relative to the workspace (such as "mossgate/mossgate"):
// RUNFILES_DIR, or else TEST_SRCDIR, then TEST_WORKSPACE, then `runfile`; a relative directory is
// taken from `working_directory`. An error, as a sentence, when a variable is missing or no file is
// there.
std::expected<std::filesystem::path, std::string> runfile_path(
    std::string_view runfile, const EnvironmentLookup& environment,
    const std::filesystem::path& working_directory);

}  // namespace review
