// Resolution of a runfile. Bazel's runfiles tree is a directory of symbolic links: the path goes
// through the link, as Bazel's own runfiles libraries do, and names the file the test depends on.
// Where there is no tree, the manifest says where each runfile is.
#include "runfiles_path.hpp"

#include <fstream>
#include <system_error>
#include <vector>

#include "base/environment.hpp"
#include "base/escape.hpp"

namespace review {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> set_value(const EnvironmentLookup& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Paths come from the environment: in messages they are quoted, their control characters escaped.
std::string in_quotes(std::string_view text) { return base::quote_text(text, '\''); }

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::status(path, error));
}

// What one source says about the runfile: its path, or why it does not hold it.
using Lookup = std::expected<fs::path, std::string>;

Lookup in_directory(const fs::path& directory, const std::string& key) {
  const fs::path path = (directory / key).lexically_normal();
  if (is_file(path)) return path;
  return std::unexpected(in_quotes(path.string()) + " is not a file");
}

// The manifest's lines are "<key> <path>"; a key alone stands for an empty file, which is no tool.
Lookup in_manifest(const fs::path& manifest, const std::string& key,
                   const fs::path& working_directory) {
  const std::string shown = "the manifest " + in_quotes(manifest.string());
  if (!is_file(manifest)) return std::unexpected(shown + " is not a file");
  std::ifstream in(manifest, std::ios::binary);
  if (!in) return std::unexpected(shown + " cannot be read");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') continue;
    const fs::path path = (working_directory / line.substr(key.size() + 1)).lexically_normal();
    if (is_file(path)) return path;
    return std::unexpected(shown + " names " + in_quotes(path.string()) + ", which is not a file");
  }
  if (in.bad()) return std::unexpected(shown + " cannot be read");
  return std::unexpected(shown + " has no line for " + in_quotes(key));
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  return base::environment_variable(std::string(name).c_str());
}

std::expected<fs::path, std::string> runfile_path(std::string_view runfile,
                                                  const EnvironmentLookup& environment,
                                                  const fs::path& working_directory) {
  struct Source {
    std::string_view variable;
    bool manifest;
    std::optional<std::string> value;
  };
  std::vector<Source> sources{{"RUNFILES_DIR", false, {}},
                              {"RUNFILES_MANIFEST_FILE", true, {}},
                              {"TEST_SRCDIR", false, {}}};
  bool any = false;
  for (Source& source : sources) {
    source.value = set_value(environment, source.variable);
    any = any || source.value.has_value();
  }
  if (!any) {
    return std::unexpected("none of RUNFILES_DIR, RUNFILES_MANIFEST_FILE and TEST_SRCDIR is set, "
                           "so the runfile " + in_quotes(runfile) +
                           " cannot be found: run the program with `bazel test` or `bazel run`");
  }
  const std::optional<std::string> workspace = set_value(environment, "TEST_WORKSPACE");
  if (!workspace) {
    return std::unexpected("TEST_WORKSPACE is not set, so the runfile " + in_quotes(runfile) +
                           " cannot be found in the runfiles");
  }
  const std::string key = *workspace + "/" + std::string(runfile);
  std::string missing;
  for (const Source& source : sources) {
    if (!source.value) continue;
    const fs::path place = working_directory / *source.value;
    const Lookup found = source.manifest ? in_manifest(place, key, working_directory)
                                         : in_directory(place, key);
    if (found) return *found;
    missing += (missing.empty() ? "" : "; ") + found.error();
  }
  return std::unexpected("the runfile " + in_quotes(runfile) + " is not in the runfiles (" +
                         missing + ")");
}

}  // namespace review
