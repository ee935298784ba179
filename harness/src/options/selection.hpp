// Which rows of the registry a command line selects, and which of those run.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "harness/harness.hpp"
#include "harness/options.hpp"

namespace harness::internal {

struct SelectedTest {
  std::size_t registry_index;
  bool run;           // false: reported as ignored and not run
};

struct Selection {
  std::vector<SelectedTest> tests;  // in registry order
  std::size_t filtered_out = 0;
};

// Filters (substring, or whole name under --exact), then --skip, then the handling of rows
// marked ignore, then the shard. A row removed by any step counts as filtered out.
Selection select_tests(std::span<const TestEntry> entries, const Options& options);

}  // namespace harness::internal
