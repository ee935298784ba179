// POSIX: getpid, clock_gettime(CLOCK_REALTIME), the TMPDIR rule and Linux's /proc/self/exe.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "base/environment.hpp"
#include "support/os/epoch_nanos.hpp"
#include "support/os/system_info.hpp"
#include "support/os/temp_directory_rule.hpp"

namespace review {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::expected<U128, base::Error> clock_nanos_since_epoch() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) {
    return std::unexpected(base::last_system_error("read the system clock"));
  }
  return nanos_since_epoch(PosixClockReading{static_cast<std::int64_t>(now.tv_sec),
                                             static_cast<std::int64_t>(now.tv_nsec)});
}

U128 clock_step() { return 1; }

std::expected<std::filesystem::path, base::Error> temp_directory() {
  // Safe from any thread: nothing in this program changes the environment while tests run.
  const std::optional<std::string> tmpdir = base::environment_variable("TMPDIR");
  std::filesystem::path dir = posix_temp_directory(
      tmpdir ? std::optional<std::string_view>(*tmpdir) : std::nullopt);
  if (dir.is_relative()) {
    // A relative TMPDIR would make the scratch root depend on the working directory; anchor it.
    std::error_code error;
    dir = std::filesystem::absolute(dir, error);
    if (error)
      return std::unexpected(base::system_error("find the temporary directory", error.value()));
  }
  return dir;
}

std::expected<std::filesystem::path, base::Error> own_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected(base::system_error("find the program's own file", error.value()));
  }
  return path;
}

}  // namespace review
