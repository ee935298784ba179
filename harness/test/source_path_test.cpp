// Source paths in the build platform's form: the locations of failed checks name a file as its
// registry row does.
#include <gtest/gtest.h>

#include <filesystem>

#include "execution/judgement.hpp"
#include "system/platform.hpp"

namespace {

using harness::internal::with_separator;

// The separator is a parameter, so the rows cover both platforms' forms wherever the test runs.
// Replacement is character for character: "/abs//double/" keeps its doubled slash, as two
// backslashes, and an existing backslash stays as it is.
TEST(SourcePath, SwapsEverySlashForTheSeparator) {
  const std::tuple<const char*, char, const char*> cases[] = {
      {"tests/review/review_prints_prompt.cpp", '\\', "tests\\review\\review_prints_prompt.cpp"},
      {"tests/review/review_prints_prompt.cpp", '/', "tests/review/review_prints_prompt.cpp"},
      {"main.cpp", '\\', "main.cpp"},
      {"/abs//double/", '\\', "\\abs\\\\double\\"},
      {"already\\native", '\\', "already\\native"},
      {"", '\\', ""},
  };
  for (const auto& [path, separator, expected] : cases) {
    EXPECT_EQ(with_separator(path, separator), expected) << path;
  }
}

TEST(SourcePath, TheNativeSeparatorIsThePlatformsPreferredOne) {
  // The cast is needed because preferred_separator is a wchar_t on Windows, while the harness
  // keeps its separator as a char.
  EXPECT_EQ(harness::internal::native_path_separator,
            static_cast<char>(std::filesystem::path::preferred_separator));
  // Where the preferred separator is '/', this expects the path back unchanged; on Windows it
  // expects "harness\src\check.cpp".
  EXPECT_EQ(harness::internal::native_source_path("harness/src/check.cpp"),
            with_separator("harness/src/check.cpp",
                           static_cast<char>(std::filesystem::path::preferred_separator)));
}

}  // namespace
