// What the file tests of every platform share: a write's result as one comparable text, and a
// table of path pairs checked both ways round for whether each names one file.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <span>
#include <string>
#include <utility>

#include "base/escape.hpp"
#include "base/files.hpp"

namespace base::test {

// A path as the file layer's messages name it.
inline std::string quoted(const std::string& path) { return base::quote_text(path, '\''); }

// "written", or what was being done and why it failed.
inline std::string described(const std::expected<void, base::Error>& written) {
  return written ? "written" : written.error().operation + ": " + written.error().description;
}

// "accepted", or what refused the place, which path, and the error: whole, or with its
// description elided where the platforms word it differently.
enum class Description { whole, elided };
inline std::string verdict_of(const std::string& path, Description description = Description::whole) {
  const auto prepared = base::prepare_output_file(path);
  if (prepared) return "accepted";
  const base::OutputPlaceError& error = prepared.error();
  const char* refused = error.refused == base::OutputPlaceError::Refused::file ? "file"
                        : error.refused == base::OutputPlaceError::Refused::directory_not_made
                            ? "directory_not_made"
                            : "directory_closed";
  const std::string said = description == Description::whole ? error.error.description
                           : error.error.description.empty() ? "(no description)"
                                                              : "...";
  return std::string(refused) + " '" + error.path + "': " + error.error.operation + ": " + said;
}

struct SameFileCase {
  std::string first;
  std::string second;
  bool same = false;
};

inline void expect_same_file_both_ways(std::span<const SameFileCase> cases) {
  for (const SameFileCase& c : cases) {
    for (const auto& [one, other] : {std::pair{c.first, c.second}, std::pair{c.second, c.first}}) {
      const auto same = base::same_file(one, other);
      ASSERT_TRUE(same) << one << " / " << other << ": " << same.error().operation << ": "
                        << same.error().description;
      EXPECT_EQ(*same, c.same) << one << " / " << other;
    }
  }
}

}  // namespace base::test
