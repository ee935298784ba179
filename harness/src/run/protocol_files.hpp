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

class ProtocolFiles {
 public:
  // Refuses two outputs that name one file (the JUnit report, if any, and the two files), since
  // they would overwrite or remove each other, a JUnit report whose place cannot take it, since
  // the run would be lost at its end, and protocol files whose paths name what may not be
  // touched or taken over; only then makes the directories that the report lacks, creates the
  // premature-exit file and touches the shard-status file. A refused run changes nothing. The
  // error is the line for standard error.
  static std::expected<ProtocolFiles, std::string> create(const std::optional<NamedPath>& junit,
                                                          const Environment& environment);

  // The premature-exit file says that the run did not get to its end, so it is removed only when
  // the run is complete. The error line when it cannot be removed.
  std::optional<std::string> finish(bool complete) const;

 private:
  struct Marker {
    std::string path;
    base::FileIdentity identity;
  };
  std::optional<Marker> premature_exit_file_;
};

}  // namespace harness::internal
