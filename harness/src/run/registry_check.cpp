// The registry's check: names that can be shown as they are, each once, in ascending order.
#include "run/registry_check.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/escape.hpp"
#include "base/utf8.hpp"

namespace harness::internal {
namespace {

// A name in an error line: quoted, with the C1 controls escaped too, which a terminal would act on.
std::string quoted_name(std::string_view name) {
  std::string text = "'";
  base::append_c_escaped(text, name, base::CEscapes{.quote = '\'', .escape_c1 = true});
  return text + "'";
}

std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string listed;
  for (const std::string_view name : names) {
    if (!listed.empty()) listed += ", ";
    listed += quoted_name(name);
  }
  return listed;
}

std::vector<std::string_view> names_of(Registry registry) {
  std::vector<std::string_view> names;
  names.reserve(registry.size());
  for (const TestEntry* row : registry) {
    if (row != nullptr) names.push_back(row->name);
  }
  return names;
}

std::optional<std::string> unshowable_names_error(const std::vector<std::string_view>& names) {
  std::vector<std::string_view> refused;
  for (const std::string_view name : names) {
    if (!name_shown_as_it_is(name)) refused.push_back(name);
  }
  if (refused.empty()) return std::nullopt;
  return "error: the registry has test names with control characters or bytes that are not UTF-8, "
         "which the reports cannot show as they are: " +
         quoted_list(refused);
}

// Filters, reports and the thread names could not tell such rows apart. Names in order (as a
// registry that passes the check has them) are looked at as they are, without a sort.
std::optional<std::string> duplicate_names_error(std::vector<std::string_view> names) {
  if (!std::ranges::is_sorted(names)) std::ranges::sort(names);
  std::vector<std::string_view> repeated;
  for (auto at = names.begin(); (at = std::adjacent_find(at, names.end())) != names.end();) {
    repeated.push_back(*at);
    at = std::find_if(at, names.end(), [&](std::string_view name) { return name != *at; });
  }
  if (repeated.empty()) return std::nullopt;
  return "error: the registry has tests of the same name: " + quoted_list(repeated);
}

// The reports list the tests in the registry's order, which is the order that --list promises.
// string_view compares through char_traits<char>, which orders bytes as unsigned values.
std::optional<std::string> order_error(const std::vector<std::string_view>& names) {
  const auto descent = std::ranges::adjacent_find(names, std::greater<>());
  if (descent == names.end()) return std::nullopt;
  return "error: the registry is not in ascending byte order of the names: " +
         quoted_name(*descent) + " comes before " + quoted_name(*(descent + 1));
}

}  // namespace

bool name_shown_as_it_is(std::string_view name) {
  while (!name.empty()) {
    const auto first = static_cast<unsigned char>(name.front());
    if (first < 0x20 || first == 0x7f) return false;
    if (first < 0x80) {  // printable ASCII, which most names are all of
      name.remove_prefix(1);
      continue;
    }
    const std::size_t length = base::utf8_sequence_length(name);
    if (length == 0 || base::starts_with_c1_control(name)) return false;
    if (name.starts_with("\xef\xbf\xbe") || name.starts_with("\xef\xbf\xbf")) return false;
    name.remove_prefix(length);
  }
  return true;
}

std::optional<std::string> registry_error(Registry registry) {
  const std::vector<std::string_view> names = names_of(registry);
  if (auto error = unshowable_names_error(names)) return error;
  if (auto error = duplicate_names_error(names)) return error;
  return order_error(names);
}

}  // namespace harness::internal
