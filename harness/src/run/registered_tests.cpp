// The registry of every HARNESS_TEST in the program: the rows that registered themselves while the
// program's static objects were made, put in ascending byte order of their names.
#include <algorithm>
#include <vector>

#include "harness/test_case.hpp"

namespace harness {
namespace {

// Constant-initialised, so that it is null before any file's registration runs, whatever the
// order in which the files' static objects are made.
constinit const test_detail::Registration* last_registered = nullptr;

}  // namespace

test_detail::Registration::Registration(const TestEntry& entry) noexcept
    : row(&entry), next(last_registered) {
  last_registered = this;
}

Registry registered_tests() {
  static const std::vector<const TestEntry*> rows = [] {
    std::vector<const TestEntry*> all;
    for (const test_detail::Registration* at = last_registered; at != nullptr; at = at->next) {
      all.push_back(at->row);
    }
    // string_view compares through char_traits<char>, which orders bytes as unsigned values;
    // rows of one name stay together, for the registry's check to name them.
    std::ranges::stable_sort(all, {}, &TestEntry::name);
    return all;
  }();
  return rows;
}

}  // namespace harness
