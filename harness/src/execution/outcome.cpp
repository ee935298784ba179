// Catching the end of a body and judging it against the row's expected_failure.
#include "execution/outcome.hpp"

#include <algorithm>
#include <exception>

#include "base/escape.hpp"
#include "harness/check.hpp"
#include "system/platform.hpp"

namespace harness::internal {
namespace {

std::string position(std::string_view file, std::uint64_t line, std::uint64_t column) {
  return std::string(file) + ':' + std::to_string(line) + ':' + std::to_string(column);
}

// " (test at FILE:LINE:COL)", naming where the row's test is defined, or nothing when the row
// does not say.
std::string test_position(const TestEntry& entry) {
  if (entry.source_path.empty()) return {};
  return " (test at " + position(entry.source_path, entry.start_line, entry.start_col) + ")";
}

std::string test_named(const TestEntry& entry) { return "test " + std::string(entry.name); }

// The failure message of a failed body: the test's name, where it failed, and the message.
std::string failure_text(const TestEntry& entry, const BodyEnd& end) {
  std::string head;
  switch (end.cause) {
    case EndCause::check_failed:
      head = test_named(entry) + " failed at " +
             position(native_source_path(end.where->file_name()), end.where->line(),
                      end.where->column()) +
             ":";
      break;
    case EndCause::returned_failure:
      head = test_named(entry) + " failed: its body returned an error" + test_position(entry) + ":";
      break;
    case EndCause::exception:
      head =
          test_named(entry) + " failed: its body threw an exception" + test_position(entry) + ":";
      break;
    case EndCause::no_body:
      return test_named(entry) + " failed: it has no body to run" + test_position(entry) + "\n";
    case EndCause::success:
      return {};
  }
  std::string text = head + "\n" + end.message;
  if (!text.ends_with('\n')) text += '\n';
  return text;
}

// The first line of what the body's end said; when it said nothing, the first line of the whole
// failure message, which then names at least the test and where it failed.
std::string title_of(const BodyEnd& end, std::string_view message) {
  std::string_view said = end.message;
  while (said.starts_with('\n')) said.remove_prefix(1);
  if (said.empty()) said = message;
  return std::string(said.substr(0, said.find('\n')));
}

// A failed verdict whose title is the first line of what the body said.
Judgement failed_by(const TestEntry& entry, const BodyEnd& end) {
  std::string message = failure_text(entry, end);
  std::string title = title_of(end, message);
  return {Verdict::failed, {}, std::move(message), std::move(title)};
}

// A failed verdict that the harness itself words in one line.
Judgement failed_because(std::string line) {
  std::string title = line;
  return {Verdict::failed, {}, std::move(line) + "\n", std::move(title)};
}

}  // namespace

std::string with_separator(std::string_view path, char separator) {
  std::string out(path);
  std::ranges::replace(out, '/', separator);
  return out;
}

std::string native_source_path(std::string_view path) {
  return with_separator(path, native_path_separator);
}

BodyEnd invoke_body(TestBody body) {
  if (body == nullptr) return {EndCause::no_body, {}, std::nullopt};
  try {
    Outcome outcome = body();
    if (outcome) return {};
    return {EndCause::returned_failure, std::move(outcome.error()), std::nullopt};
  } catch (const CheckFailed& failed) {
    return {EndCause::check_failed, failed.message, failed.location};
  } catch (const std::exception& error) {
    return {EndCause::exception, error.what(), std::nullopt};
  } catch (...) {
    return {EndCause::exception, "an exception that is not a std::exception", std::nullopt};
  }
}

Judgement judge(const TestEntry& entry, const BodyEnd& end) {
  const bool body_failed = end.cause != EndCause::success;
  if (end.cause == EndCause::no_body) return failed_by(entry, end);

  const ExpectedFailure& expected = entry.expected_failure;
  switch (expected.kind) {
    case ExpectedFailureKind::none:
      if (!body_failed) return {};
      return failed_by(entry, end);

    case ExpectedFailureKind::any:
      if (body_failed) return {Verdict::passed, "failed as expected", failure_text(entry, end), {}};
      return failed_because(test_named(entry) + " passed, but it is expected to fail" +
                            test_position(entry));

    case ExpectedFailureKind::with_text:
      if (!body_failed) {
        return failed_because(test_named(entry) +
                              " passed, but it is expected to fail with a message containing " +
                              base::quote_text(expected.text, '"') + test_position(entry));
      }
      if (end.message.find(expected.text) != std::string::npos) {
        return {Verdict::passed, "failed as expected", failure_text(entry, end), {}};
      }
      {
        const std::string mismatch =
            test_named(entry) +
            " failed as expected, but its message does not contain the expected text " +
            base::quote_text(expected.text, '"');
        return {Verdict::failed, {}, failure_text(entry, end) + mismatch + "\n", mismatch};
      }
  }
  return failed_by(entry, end);
}

}  // namespace harness::internal
