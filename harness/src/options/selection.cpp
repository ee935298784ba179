// Test selection by name filters, skip texts and the ignore mark.
#include "options/selection.hpp"

#include <algorithm>

namespace harness::internal {
namespace {

// An empty pattern is found in every name, so without exact it matches everything; with exact it
// matches only an empty name.
bool matches(std::string_view name, std::string_view pattern, bool exact) {
  return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

// No patterns means no match. That suits the skip list, while select_tests has to test for an
// empty filter list itself.
bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::ranges::any_of(
      patterns, [&](const std::string& pattern) { return matches(name, pattern, exact); });
}

}  // namespace

Selection select_tests(std::span<const TestEntry> entries, const Options& options) {
  const std::optional<Shard>& shard = options.shard;
  Selection selection;
  std::size_t number = 0;  // among the rows that the filters keep
  for (std::size_t registry_index = 0; registry_index < entries.size(); ++registry_index) {
    const TestEntry& entry = entries[registry_index];
    const bool filtered_in =
        options.filters.empty() || matches_any(entry.name, options.filters, options.exact);
    const bool skipped = matches_any(entry.name, options.skip, options.exact);
    const bool kept_by_ignore_mode = options.ignored != IgnoredMode::only || entry.ignore;
    if (!filtered_in || skipped || !kept_by_ignore_mode) {
      ++selection.filtered_out;
      continue;
    }
    // The counter moves only for rows that got this far, so the shards divide the kept rows
    // evenly: index 1 of 3 takes kept rows 1, 4 and 7, counting from 0. The modulo needs a count
    // above 0.
    if (shard && number++ % shard->count != shard->index) {
      ++selection.filtered_out;
      continue;
    }
    const bool run = !entry.ignore || options.ignored != IgnoredMode::report;
    selection.tests.push_back({registry_index, run});
  }
  return selection;
}

}  // namespace harness::internal
