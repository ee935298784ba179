// Catching the end of a body and judging it against the row's expected_failure, the pace of the
// test, --end-slow and --fail-slow.
#include "execution/judgement.hpp"

#include <algorithm>
#include <exception>

#include "base/escape.hpp"
#include "harness/check.hpp"
#include "system/platform.hpp"
#include "text/number.hpp"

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
             position(end.where->file, end.where->line, end.where->column) + ":";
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

// The verdict of a body's end under the row's expected_failure, before the test's time is taken
// into account.
struct Judgement {
  Verdict verdict = Verdict::passed;
  std::string label;    // after the verdict in the result line, e.g. "failed as expected"
  std::string message;  // empty when the body succeeded as it should
  // One line that says why the test failed, for a CI server's title of the failure: the first
  // line of what the check said, not the header that names the test and the place.
  std::string title;
};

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


Judgement judge_end(const TestEntry& entry, const BodyEnd& end) {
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

// Seconds with six decimals and the unit, so that also a limit of a few milliseconds is told
// apart from the time taken, e.g. "1.250000s".
std::string seconds_with_six_decimals(std::chrono::nanoseconds duration) {
  return format_seconds(std::chrono::duration<double>(duration).count(), 6) + "s";
}

// "test NAME took 1.250000s, past the end-after limit of 1.000000s for unit tests"
std::string took(const TestEntry& entry, std::chrono::nanoseconds duration, std::string_view than,
                 std::chrono::nanoseconds limit) {
  return "test " + std::string(entry.name) + " took " + seconds_with_six_decimals(duration) +
         ", " + std::string(than) + " " + seconds_with_six_decimals(limit) + " for " +
         std::string(kind_name(entry.kind)) + " tests";
}

std::string report_of(const std::string& message, const std::vector<FailureNote>& notes) {
  std::string text = message;
  for (const FailureNote& note : notes) {
    text += "--- ";
    text += note.title;
    text += " ---\n";
    text += note.text;
    if (!note.text.ends_with('\n')) text += '\n';
  }
  return text;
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
    const std::source_location& where = failed.location;
    return {EndCause::check_failed, failed.message,
            CheckLocation{native_source_path(where.file_name()), where.line(), where.column()}};
  } catch (const std::exception& error) {
    return {EndCause::exception, error.what(), std::nullopt};
  } catch (...) {
    return {EndCause::exception, "an exception that is not a std::exception", std::nullopt};
  }
}

TestResult judge(const TestEntry& entry, BodyEnd end, TestRun run) {
  Judgement judgement = judge_end(entry, end);
  TestResult result;
  result.verdict = judgement.verdict;
  result.label = std::move(judgement.label);
  result.failure_message = std::move(judgement.message);
  result.failure_title = std::move(judgement.title);
  if (result.verdict == Verdict::failed) result.location = std::move(end.where);
  result.duration = run.duration;
  result.pace = pace_of(run.duration, run.limit);
  // Under --end-slow a test that ran past its kind's end-after limit fails, however its body
  // ended: what the body waited for was ended at the limit, and whatever the body said after that
  // (most likely a failed check of a tool that did not finish) follows the line that says why.
  if (run.end_after && run.duration > *run.end_after) {
    const std::string ended = took(entry, run.duration, "past the end-after limit of", *run.end_after);
    result.verdict = Verdict::failed;
    result.label.clear();
    result.failure_message = ended + "\n" + result.failure_message;
    result.failure_title = ended;
  }
  // Under --fail-slow a test that passed but took longer than its kind's critical limit fails.
  if (run.fail_slow && result.verdict == Verdict::passed && result.pace == Pace::very_slow) {
    const std::string too_slow =
        took(entry, run.duration, "longer than the critical limit of", run.limit.critical);
    result.verdict = Verdict::failed;
    result.label.clear();
    result.failure_message += too_slow + "\n";
    result.failure_title = too_slow;
  }
  if (result.verdict == Verdict::failed) result.notes = std::move(run.notes);
  result.report = report_of(result.failure_message, result.notes);
  result.output = std::move(run.output);
  result.notices = std::move(run.notices);
  return result;
}

}  // namespace harness::internal
