// The test harness: a registry of constant TestEntry rows in, a report and an exit status out.
// It knows nothing of the programs built on it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// What a body returns: success, or failure with a message. A body may also end by a failed
// check (an exception, see check.hpp), which the harness treats like a returned failure.
using Outcome = std::expected<void, std::string>;
using TestBody = Outcome (*)();

enum class ExpectedFailureKind : std::uint8_t { none = 0, any = 1, with_text = 2 };

struct ExpectedFailure {
  ExpectedFailureKind kind = ExpectedFailureKind::none;
  std::string_view text{};  // read only when kind is with_text

  static constexpr ExpectedFailure none() { return {}; }
  static constexpr ExpectedFailure any() { return {ExpectedFailureKind::any, {}}; }
  static constexpr ExpectedFailure with_text(std::string_view t) {
    return {ExpectedFailureKind::with_text, t};
  }
};

// Only labels and the time limits of an optional timing report depend on it.
enum class TestKind : std::uint8_t { unit = 0, integration = 1, doc_example = 2, other = 3 };

// One row of a registry. Rows are constant data; the harness works on copies of its own.
struct TestEntry {
  std::string_view name;
  TestBody body = nullptr;
  bool ignore = false;
  std::optional<std::string_view> ignore_message{};
  std::string_view source_path{};
  std::uint64_t start_line = 0;
  std::uint64_t start_col = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_col = 0;
  ExpectedFailure expected_failure{};
  bool compile_fail = false;
  bool compile_only = false;
  TestKind kind = TestKind::unit;
};

using Registry = std::span<const TestEntry* const>;

// A fact of the whole run that only the program knows, such as which tool it tests, for the
// reports that a CI server shows.
struct RunProperty {
  std::string name;
  std::string value;
};

// What a program built on the harness says of itself, beside the harness's own texts.
struct ProgramInfo {
  // Printed by --help after the harness's text, set off by an empty line: what only the program
  // knows, such as what it tests or where it leaves files. Lines end in "\n" (a missing last one
  // is added); empty, nothing is printed.
  std::string help_epilogue{};
  // In this order, a property each of the JUnit report's testsuite, and the members of the
  // "properties" object of the --json stream's "run started" event (which has none when this is
  // empty). Names are best unique: a reader of the JSON object may keep only the last of two.
  std::vector<RunProperty> properties{};
  // Lines for standard error ("warning: ..."), written first, before the command line is read,
  // as the harness writes its own error lines.
  std::vector<std::string> warnings{};
  // A line for standard error ("error: ...") that refuses the run: when set, the run ends with
  // status 101 before any test is listed or runs, and no report or protocol file is written. The
  // command line is still read first, so that its own errors and --help are answered.
  std::optional<std::string> refusal{};
};

// Runs the registry as the command line says. Returns only when no selected test failed, or after
// the usage text or a listing; in every other case it ends the process with status 101.
// On Windows argv is ignored: the command line is read as UTF-16 from the system and turned
// into UTF-8, so that no argument is lost to the ANSI code page.
// On POSIX a standard descriptor that the process was started without (0, 1 or 2 closed) gets
// the null device first, so that nothing opened later can take its number.
void run(int argc, char** argv, Registry registry, const ProgramInfo& program = {});

// The same with the arguments already in UTF-8, the program's path first.
void run(std::span<const std::string> args, Registry registry, const ProgramInfo& program = {});

// For a program that handles its own interruption (SIGINT, SIGTERM, Ctrl+C): call it once the
// work that the tests started has been ended and before the process ends. The reports of the run
// under way end as an interrupted run: the JSON stream with an "interrupted" event after its last
// whole line, the JUnit report with each test that did not end as an error that names `cause`
// (such as "SIGTERM"). After it no report writes anything. Does nothing when no run is under way.
// Not for a signal handler: it takes locks and writes files.
void report_interruption(std::string_view cause);

}  // namespace harness
