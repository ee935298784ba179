// Creating and removing the build system's protocol files.
#include "run/protocol_files.hpp"

#include <vector>

#include "base/escape.hpp"
#include "base/files.hpp"

namespace harness::internal {
namespace {

// "error: cannot create 'path', named by SETTING: why": the error's operation is a verb and the
// quoted path, which the setting's name follows.
std::string error_line(Setting setting, const base::Error& error) {
  return "error: cannot " + error.operation + ", named by " + std::string(setting_name(setting)) +
         ": " + error.description;
}

// The first two of the paths that name one file, said as an error line.
std::optional<std::string> same_file_error(const std::vector<NamedPath>& outputs) {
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

// Why the report's place cannot take it, said as an error line.
std::string report_place_error(const NamedPath& report, const base::OutputPlaceError& refusal) {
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

// What keeps a protocol file from being made, said as an error line; nothing is changed.
std::optional<std::string> protocol_file_error(const std::optional<std::string>& path,
                                               Setting setting,
                                               std::expected<void, base::Error> (*check)(
                                                   const std::string&)) {
  if (!path) return std::nullopt;
  auto checked = check(*path);
  if (checked) return std::nullopt;
  return error_line(setting, checked.error());
}

}  // namespace

std::string_view origin_name(PathOrigin origin) {
  if (const auto* option = std::get_if<OptionId>(&origin)) return option_row(*option).long_name;
  return setting_name(std::get<Setting>(origin));
}

std::optional<std::string> standard_output_report_error(const NamedPath& report) {
  if (base::standard_stream_named(report.path) != base::StandardStream::output) return std::nullopt;
  return "error: " + std::string(origin_name(report.origin)) + " " +
         base::quote_text(report.path, '\'') +
         " names the standard output, which carries the --json stream";
}

std::optional<std::string> standard_stream_error(const NamedPath& output) {
  const std::optional<base::StandardStream> stream = base::standard_stream_named(output.path);
  if (!stream) return std::nullopt;
  return "error: " + std::string(origin_name(output.origin)) + " " +
         base::quote_text(output.path, '\'') + " names the standard " +
         (*stream == base::StandardStream::output ? "output" : "error") + " of this run";
}

std::expected<ProtocolFiles, std::string> ProtocolFiles::create(
    const std::optional<NamedPath>& junit, const Environment& environment) {
  const std::optional<std::string> status_file = file_setting(environment.test_shard_status_file);
  const std::optional<std::string> premature_exit_file =
      file_setting(environment.test_premature_exit_file);

  std::vector<NamedPath> outputs;
  if (junit) outputs.push_back(*junit);
  if (premature_exit_file) {
    outputs.push_back({Setting::test_premature_exit_file, *premature_exit_file});
  }
  if (status_file) outputs.push_back({Setting::test_shard_status_file, *status_file});
  if (auto error = same_file_error(outputs)) return std::unexpected(std::move(*error));
  for (const NamedPath& output : outputs) {
    if (auto error = standard_stream_error(output)) return std::unexpected(std::move(*error));
  }

  // Everything that can be refused is, before anything is made: a refused run leaves the file
  // system as it found it.
  if (junit) {
    if (auto checked = base::check_output_place(junit->path); !checked) {
      return std::unexpected(report_place_error(*junit, checked.error()));
    }
  }
  if (auto error = protocol_file_error(status_file, Setting::test_shard_status_file,
                                       base::check_touch_place)) {
    return std::unexpected(std::move(*error));
  }
  if (auto error = protocol_file_error(premature_exit_file, Setting::test_premature_exit_file,
                                       base::check_marker_place)) {
    return std::unexpected(std::move(*error));
  }

  // What the place changes meanwhile still fails here (and a FIFO that nobody reads is found
  // only here, where it is opened and held); what was made is then taken back.
  ProtocolFiles files;
  if (junit) {
    auto prepared = base::prepare_output_file(junit->path);
    if (!prepared) return std::unexpected(report_place_error(*junit, prepared.error()));
    files.report_place_ = std::move(*prepared);
  }
  if (premature_exit_file) {
    auto created = base::create_marker_file(*premature_exit_file);
    if (!created) {
      base::remove_made_directories(files.report_place_);
      return std::unexpected(
          error_line(Setting::test_premature_exit_file, created.error()));
    }
    files.premature_exit_file_.emplace(Marker{*premature_exit_file, std::move(*created)});
  }
  // Last, since a touch cannot be taken back.
  if (status_file) {
    if (auto touched = base::touch_file(*status_file); !touched) {
      if (files.premature_exit_file_) {
        static_cast<void>(base::remove_marker_file(files.premature_exit_file_->path,
                                                   files.premature_exit_file_->file));
      }
      base::remove_made_directories(files.report_place_);
      return std::unexpected(
          error_line(Setting::test_shard_status_file, touched.error()));
    }
  }
  return files;
}

std::optional<std::string> ProtocolFiles::check_finish() const {
  if (!premature_exit_file_) return std::nullopt;
  const Marker& marker = *premature_exit_file_;
  if (auto checked = base::check_marker_removal(marker.path, marker.file); !checked) {
    return error_line(Setting::test_premature_exit_file, checked.error());
  }
  return std::nullopt;
}

std::optional<std::string> ProtocolFiles::finish() {
  if (!premature_exit_file_) return std::nullopt;
  Marker& marker = *premature_exit_file_;
  if (auto removed = base::remove_marker_file(marker.path, marker.file); !removed) {
    return error_line(Setting::test_premature_exit_file, removed.error());
  }
  return std::nullopt;
}

}  // namespace harness::internal
