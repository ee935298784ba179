// Scratch-root creation from its sources, and the sources of the real operating system.
#include "support/steps/scratch_root.hpp"

#include "support/os/directories.hpp"
#include "support/os/system_info.hpp"

namespace review {

std::expected<std::filesystem::path, base::Error> make_scratch_root_from(
    const ScratchSources& sources) {
  const std::uint32_t process_id = sources.process_id();
  const std::expected<U128, base::Error> reading = sources.clock_nanos();
  if (!reading) return std::unexpected(reading.error());
  const U128 nanos =
      sources.unique_nanos != nullptr ? sources.unique_nanos->claim(*reading) : *reading;
  const std::expected<std::filesystem::path, base::Error> temp = sources.temp_directory();
  if (!temp) return std::unexpected(temp.error());
  // operator/ adds a separator only where the temporary directory does not end in one.
  std::filesystem::path root = *temp / scratch_dir_name(process_id, nanos);
  if (auto made = sources.make_directories(root); !made) return std::unexpected(made.error());
  return root;
}

std::expected<std::filesystem::path, base::Error> try_make_scratch_root() {
  static UniqueNanos unique_nanos(clock_step());
  // The name can be known in advance, so a directory already there is taken only when it is
  // this user's alone.
  const ScratchSources sources{&current_process_id, &clock_nanos_since_epoch, &temp_directory,
                               &make_own_directory, &unique_nanos};
  return make_scratch_root_from(sources);
}

}  // namespace review
