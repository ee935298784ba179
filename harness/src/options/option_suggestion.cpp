// The nearest known option to an unknown one, from the rows of the option table.
#include "options/option_suggestion.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "options/option_table.hpp"

namespace harness::internal {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view without_dashes(std::string_view spelling) {
  return spelling.substr(std::min(spelling.find_first_not_of('-'), spelling.size()));
}

std::size_t distance_apart(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rows of the distance table: the one before the last, the last and the one being made.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::optional<std::string_view> suggested_option(std::string_view given) {
  const std::string wanted = lower_ascii(given);

  std::optional<std::string_view> nearest;
  std::size_t nearest_distance = 0;
  for (const OptionRow& row : option_rows()) {
    for (const std::string_view spelling : {row.long_name, row.short_name}) {
      if (spelling.empty()) continue;
      const std::size_t limit = without_dashes(spelling).size() / 3;
      // Farther apart in length than the limit allows is farther apart in spelling too, which
      // spares the table for an argument of any length.
      if (distance_apart(wanted.size(), spelling.size()) > limit) continue;
      const std::size_t distance = edit_distance(wanted, spelling);
      if (distance <= limit && (!nearest || distance < nearest_distance)) {
        nearest = spelling;
        nearest_distance = distance;
      }
    }
  }
  if (nearest) return nearest;

  if (!wanted.starts_with("--")) return std::nullopt;
  std::optional<std::string_view> extended;
  for (const OptionRow& row : option_rows()) {
    const bool longer = !extended || row.long_name.size() > extended->size();
    if (wanted.starts_with(row.long_name) && longer) extended = row.long_name;
  }
  if (extended) return extended;

  const std::string_view typed = without_dashes(wanted);
  if (typed.size() < 2) return std::nullopt;
  std::optional<std::string_view> completed;
  for (const OptionRow& row : option_rows()) {
    if (!without_dashes(row.long_name).starts_with(typed)) continue;
    if (completed) return std::nullopt;  // more than one: the start says too little
    completed = row.long_name;
  }
  return completed;
}

}  // namespace harness::internal
