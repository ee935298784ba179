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

// The absolute path of `runfile`, a path relative to the workspace (such as "mossgate/mossgate"),
// which is TEST_WORKSPACE. The sources are tried in the order of Bazel's shell runfiles library,
// the one its tests use, with the test directory of the C++ and Java libraries last:
//  1. the runfiles directory RUNFILES_DIR: <dir>/<workspace>/<runfile>;
//  2. the manifest RUNFILES_MANIFEST_FILE, whose lines map "<workspace>/<runfile>" to a path, the
//     only source when the runfiles are a manifest alone (--noenable_runfiles, Windows);
//  3. the test's runfiles directory TEST_SRCDIR, as 1.
// A source that is set but does not hold the runfile as a file is passed over for the next. An
// empty variable counts as unset; a relative directory or manifest is taken from
// `working_directory`. A manifest is read only when it is a regular file, so that a FIFO or a
// device named there is never opened. An error, as a sentence, when no source is set, the
// workspace is unknown, or no source holds the file; it names each place that was looked at.
std::expected<std::filesystem::path, std::string> runfile_path(
    std::string_view runfile, const EnvironmentLookup& environment,
    const std::filesystem::path& working_directory);

}  // namespace review
