// Making a test case's scratch root: <temporary directory>/mg-review-int-<pid>-<nanoseconds>.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>

#include "base/error.hpp"
#include "support/os/u128.hpp"
#include "support/steps/scratch_name.hpp"

namespace review {

// Where make_scratch_root takes its inputs from; the tests put in their own.
struct ScratchSources {
  std::function<std::uint32_t()> process_id;
  std::function<std::expected<U128, base::Error>()> clock_nanos;
  std::function<std::expected<std::filesystem::path, base::Error>()> temp_directory;
  std::function<std::expected<void, base::Error>(const std::filesystem::path&)> make_directories;
  UniqueNanos* unique_nanos = nullptr;  // none: the clock reading is used as read
};

// The steps in order: process id, clock (a failure here creates nothing), temporary directory,
// name, join, create.
std::expected<std::filesystem::path, base::Error> make_scratch_root_from(
    const ScratchSources& sources);

// With the operating system's inputs and one uniqueness guard for the whole process.
std::expected<std::filesystem::path, base::Error> try_make_scratch_root();

}  // namespace review
