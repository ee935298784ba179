// A table of path pairs and whether each names one file, checked both ways round: the file
// tests of every platform share it.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "file.hpp"

namespace harness::test {

struct SameFileCase {
  std::string first;
  std::string second;
  bool same = false;
};

inline void expect_same_file_both_ways(std::span<const SameFileCase> cases) {
  for (const SameFileCase& c : cases) {
    for (const auto& [one, other] : {std::pair{c.first, c.second}, std::pair{c.second, c.first}}) {
      const auto same = harness::internal::same_file(one, other);
      ASSERT_TRUE(same) << one << " / " << other << ": " << same.error().doing << ": "
                        << same.error().description;
      EXPECT_EQ(*same, c.same) << one << " / " << other;
    }
  }
}

}  // namespace harness::test
