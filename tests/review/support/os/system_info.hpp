// Operating-system facts that a scratch root is made from (process id, wall clock, temporary
// directory), and where the running program's own file is. One implementation file per platform.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "base/error.hpp"
#include "support/os/u128.hpp"

namespace review {

std::uint32_t current_process_id();

// The wall clock at its finest resolution, as nanoseconds since the Unix epoch.
std::expected<U128, base::Error> clock_nanos_since_epoch();

// The clock's unit in nanoseconds: 1 on POSIX, 100 on Windows.
U128 clock_step();

// The system's temporary directory, as an absolute path.
std::expected<std::filesystem::path, base::Error> temp_directory();

// The absolute path of the running program's executable file, as the system started it (on
// Linux /proc/self/exe, which follows the links it was started through; on Windows the module's
// file name).
std::expected<std::filesystem::path, base::Error> own_executable_path();

}  // namespace review
