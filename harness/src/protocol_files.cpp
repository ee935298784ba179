// Creating and removing the build system's protocol files.
#include "protocol_files.hpp"

#include <vector>

#include "base/escape.hpp"
#include "base/files.hpp"

namespace harness::internal {
namespace {

// Settles where the run's output files go and manages the two files a build system asks for.
// ProtocolFiles::create gathers the paths that are set, refuses two that name the same file,
// prepares the report's place and only then creates the protocol files, so a refused path leaves
// neither of them created by this call. The premature-exit path is the one kept in the object,
// because finish needs it to remove that file after a complete run. Failures come back as finished
// error lines that name the option or setting the path came from.
std::string file_error(std::string_view doing, const std::string& path, Setting setting,
                       const base::Error& error) {
  return "error: cannot " + std::string(doing) + " " + base::quote_text(path, '\'') + ", named by " +
         std::string(setting_name(setting)) + ": " + error.description;
}

// The first two of the paths that name one file, said as an error line.
std::optional<std::string> same_file_error(const std::vector<NamedPath>& outputs) {
  // Starting j after i compares each pair once: three outputs give (0,1), (0,2) and (1,2), while
  // none or one gives no comparison.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      // A path that cannot be looked at fails later, where it is written, with its own message.
      if (base::same_file(outputs[i].path, outputs[j].path).value_or(false)) {
        return "error: " + std::string(origin_name(outputs[i].origin)) + " " +
               base::quote_text(outputs[i].path, '\'') + " and " +
               std::string(origin_name(outputs[j].origin)) + " " +
               base::quote_text(outputs[j].path, '\'') + " name the same file";
      }
    }
  }
  return std::nullopt;
}

// Why the report's place cannot take it, said as an error line, or nothing when it can. Missing
// directories on the way are made, and go unmentioned unless the place is refused.
std::optional<std::string> report_place_error(const NamedPath& report) {
  auto prepared = base::prepare_output_file(report.path);
  if (prepared) return std::nullopt;
  const base::OutputPlaceError& refusal = prepared.error();
  // Stays empty when the file itself is refused, since the message already names the report. The
  // other two cases put the directory at fault before the system's description.
  std::string why;
  switch (refusal.refused) {
    case base::OutputPlaceError::Refused::file:
      break;
    case base::OutputPlaceError::Refused::directory_not_made:
      why = "cannot create the directory " + base::quote_text(refusal.path, '\'') + ": ";
      break;
    case base::OutputPlaceError::Refused::directory_closed:
      why = "cannot create a file in " + base::quote_text(refusal.path, '\'') + ": ";
      break;
  }
  return "error: cannot write the JUnit report " + base::quote_text(report.path, '\'') +
         ", named by " + std::string(origin_name(report.origin)) + ": " + why +
         refusal.error.description;
}

}  // namespace

// The origin holds either an option or a setting. The option is tried first, so std::get finds the
// setting when get_if returns null.
std::string_view origin_name(PathOrigin origin) {
  if (const auto* option = std::get_if<OptionId>(&origin)) return option_row(*option).long_name;
  return setting_name(std::get<Setting>(origin));
}

std::expected<ProtocolFiles, std::string> ProtocolFiles::create(
    const std::optional<NamedPath>& junit, const Environment& environment) {
  const std::optional<std::string> status_file = file_setting(environment.test_shard_status_file);
  ProtocolFiles files;
  files.premature_exit_file_ = file_setting(environment.test_premature_exit_file);

  // The order here decides which path an error names first: the report, then the premature-exit
  // file, then the status file.
  std::vector<NamedPath> outputs;
  if (junit) outputs.push_back(*junit);
  if (files.premature_exit_file_) {
    outputs.push_back({Setting::test_premature_exit_file, *files.premature_exit_file_});
  }
  if (status_file) outputs.push_back({Setting::test_shard_status_file, *status_file});
  if (auto error = same_file_error(outputs)) return std::unexpected(std::move(*error));
  if (junit) {
    if (auto error = report_place_error(*junit)) return std::unexpected(std::move(*error));
  }

  // A failure here returns before the premature-exit file is created.
  if (status_file) {
    if (auto created = base::create_empty_file(*status_file); !created) {
      return std::unexpected(
          file_error("create", *status_file, Setting::test_shard_status_file, created.error()));
    }
  }
  if (files.premature_exit_file_) {
    if (auto created = base::create_empty_file(*files.premature_exit_file_); !created) {
      return std::unexpected(file_error("create", *files.premature_exit_file_,
                                        Setting::test_premature_exit_file, created.error()));
    }
  }
  return files;
}

std::optional<std::string> ProtocolFiles::finish(bool complete) const {
  // After an incomplete run the file is left in place on purpose: its presence is what tells the
  // build system that the run did not reach its end.
  if (!premature_exit_file_ || !complete) return std::nullopt;
  if (auto removed = base::remove_file(*premature_exit_file_); !removed) {
    return file_error("remove", *premature_exit_file_, Setting::test_premature_exit_file,
                      removed.error());
  }
  return std::nullopt;
}

}  // namespace harness::internal
