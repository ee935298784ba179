// The harness's options, one row each: how it is spelled, the value it takes, what it does to the
// Options and its help text. Parsing and the usage text are both made from these rows.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "harness/options.hpp"

namespace harness::internal {

enum class OptionId : std::uint8_t {
  exact,
  skip,
  ignored,
  include_ignored,
  list,
  test_threads,
  nocapture,
  show_output,
  quiet,
  color,
  durations,
  fail_slow,
  end_slow,
  junit,
  shard,
  json,
  help,
};

struct OptionRow {
  OptionId id;
  std::string_view long_name;   // "--skip"
  std::string_view short_name;  // "-q"; empty when there is none
  std::string_view value_name;  // "TEXT"; empty when the option takes no value
  bool repeatable = false;
  // Lines of the help text; the usage text indents them under each other.
  std::string_view help;
  // Sets the option in the result; for a value it rejects, the reason why.
  std::expected<void, std::string> (*apply)(Options& options, std::string_view value) = nullptr;
};

std::span<const OptionRow> option_rows();

const OptionRow& option_row(OptionId id);

// Pairs of options that cannot be given together.
struct OptionConflict {
  OptionId first;
  OptionId second;
};

std::span<const OptionConflict> option_conflicts();

}  // namespace harness::internal
