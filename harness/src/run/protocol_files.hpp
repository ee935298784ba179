// The files by which a build system learns that the harness knows its protocol: the shard status
// file says that it shards, the premature-exit file stays behind if the process ends before the
// run does. Both are created before the first test starts, when the report's place, which is
// written only at the end, has been checked too.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/files.hpp"
#include "options/option_table.hpp"
#include "options/settings.hpp"

namespace harness::internal {

// Where a path that the run writes came from: an option's row or a setting's.
using PathOrigin = std::variant<OptionId, Setting>;

// "--junit", "XML_OUTPUT_FILE"
std::string_view origin_name(PathOrigin origin);

struct NamedPath {
  PathOrigin origin;
  std::string path;
};

// Why the JUnit report may not go where it would, under --json: to the standard output, which
// carries the event stream. Nothing when it may.
std::optional<std::string> standard_output_report_error(const NamedPath& report);

// Why an output may not go where it would: to the run's own standard output or error, which a
// report would be mixed into, a touch would not be news to, and a marker would be taken from the
// caller's log. Nothing when it may.
std::optional<std::string> standard_stream_error(const NamedPath& output);

class ProtocolFiles {
 public:
  // Refuses two outputs that name one file (the JUnit report, if any, and the two files), since
  // they would overwrite or remove each other, an output that is the run's own standard output
  // or error, a JUnit report whose place cannot take it (a FIFO that nobody reads), since the run
  // would be lost at its end, and protocol files whose paths name what may not be touched or
  // taken over (a marker that another run holds); only then makes the directories that the report
  // lacks, creates the premature-exit file and touches the shard-status file. A refused run
  // changes nothing. The error is the line for standard error.
  static std::expected<ProtocolFiles, std::string> create(const std::optional<NamedPath>& junit,
                                                          const Environment& environment);

  // The JUnit report's place as it was prepared, for the reporter that writes it.
  const base::PreparedPlace& report_place() const { return report_place_; }

  // The premature-exit file says that the run did not get to its end, so it goes only once the
  // run is complete and every report is written, last of all. Asked after the reports that keep
  // the results are written and before the run's last words: the error line when the file would
  // stay, so that the last words can say that the run failed.
  std::optional<std::string> check_finish() const;

  // Removes the premature-exit file, if any; the error line when it cannot be removed.
  std::optional<std::string> finish();

 private:
  struct Marker {
    std::string path;
    base::MarkerFile file;
  };
  std::optional<Marker> premature_exit_file_;
  base::PreparedPlace report_place_;
};

}  // namespace harness::internal
