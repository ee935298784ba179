// How a body ended, and what that means for its test under the row's expected_failure: the
// verdict, the label after it in the result line and the failure message that the reports show.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "harness/harness.hpp"

namespace harness::internal {

// Source paths in the form of the build platform: the locations of failed checks take the
// registry row's form, so that one file has one name in a report.
// The path with each '/' replaced by the separator.
std::string with_separator(std::string_view path, char separator);
// The path with the build platform's separator.
std::string native_source_path(std::string_view path);

enum class EndCause : std::uint8_t { success, returned_failure, check_failed, exception, no_body };

struct BodyEnd {
  EndCause cause = EndCause::success;
  std::string message;                        // the failure's own message
  std::optional<std::source_location> where;  // where the failed check stands
};

// Runs the body and catches whatever ends it: a returned failure, a failed check or any other
// exception.
BodyEnd invoke_body(TestBody body);

enum class Verdict : std::uint8_t { passed, failed, ignored };

struct Judgement {
  Verdict verdict = Verdict::passed;
  std::string label;    // after the verdict in the result line, e.g. "failed as expected"
  std::string message;  // empty when the body succeeded as it should
  // One line that says why the test failed, for a CI server's title of the failure: the first
  // line of what the check said, not the header that names the test and the place.
  std::string title;
};

Judgement judge(const TestEntry& entry, const BodyEnd& end);

}  // namespace harness::internal
