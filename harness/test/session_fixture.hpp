// The fixture that the in-process runs of the harness share: the state that the bodies record,
// the rows that run them, run_with (a run on a recording console with a controllable thread
// starter and settings) and the helpers that more than one of the session_*_test.cpp files use.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/escape.hpp"
#include "base/files.hpp"
#include "harness/check.hpp"
#include "harness/deadline.hpp"
#include "harness/notes.hpp"
#include "harness/output.hpp"
#include "json_lines.hpp"
#include "options/usage.hpp"
#include "recording_sink.hpp"
#include "report_path.hpp"
#include "run/session.hpp"
#include "scratch_directory.hpp"
#include "system/threads.hpp"
#include "text_pattern.hpp"

namespace harness::test::session {

using namespace std::chrono_literals;
using harness::Outcome;
using harness::TestEntry;
using harness::internal::Environment;
using harness::internal::RunHooks;
using base::quote_text;
using harness::internal::ThreadStarter;
using harness::test::RecordingSink;

// --- State shared between the bodies below and the tests that run them --------------------------

inline std::atomic<int> bodies_run{0};
inline RecordingSink* active_sink = nullptr;

inline std::mutex record_mutex;
inline std::vector<std::thread::id> body_threads;
inline std::vector<std::string> body_thread_names;

// How many bodies ran on the calling thread. A new thread starts at 0, so a harness that reused
// threads would show more than one body on one of them.
inline thread_local int bodies_on_this_thread = 0;
inline std::atomic<int> most_bodies_on_one_thread{0};

inline void record_thread() {
  const int on_this_thread = ++bodies_on_this_thread;
  int most = most_bodies_on_one_thread.load();
  while (on_this_thread > most &&
         !most_bodies_on_one_thread.compare_exchange_weak(most, on_this_thread)) {
  }
  const std::lock_guard lock(record_mutex);
  body_threads.push_back(std::this_thread::get_id());
  body_thread_names.push_back(harness::internal::current_thread_name().value_or("(none)"));
}

inline void reset_state() {
  bodies_run = 0;
  bodies_on_this_thread = 0;
  most_bodies_on_one_thread = 0;
  const std::lock_guard lock(record_mutex);
  body_threads.clear();
  body_thread_names.clear();
}

// --- Rows -------------------------------------------------------------------------------------

inline constexpr std::source_location check_place = std::source_location::current();

constexpr TestEntry row(std::string_view name, harness::TestBody body,
                        std::source_location where = std::source_location::current()) {
  return TestEntry{.name = name,
                   .body = body,
                   .source_path = where.file_name(),
                   .start_line = where.line(),
                   .start_col = where.column()};
}

inline std::string place_of(const TestEntry& entry) {
  return std::string(entry.source_path) + ":" + std::to_string(entry.start_line) + ":" +
         std::to_string(entry.start_col);
}

inline Outcome passes_and_prints() {
  ++bodies_run;
  harness::print_out("passes_first says hi\n");
  return {};
}

inline Outcome fails_equality() {
  ++bodies_run;
  const int sum = 1 + 1;
  harness::check_eq(sum, 3, "one and one make three", check_place);
  return {};
}

inline Outcome returns_error() {
  ++bodies_run;
  return std::unexpected(std::string("the body says no"));
}

inline Outcome throws_runtime_error() {
  ++bodies_run;
  throw std::runtime_error("boom");
}

inline Outcome counts_and_passes() {
  ++bodies_run;
  record_thread();
  return {};
}

inline constexpr TestEntry passes_first = row("passes_first", passes_and_prints);
inline constexpr TestEntry zeta_fails = row("zeta_fails", fails_equality);
inline constexpr TestEntry gamma_ignored = [] {
  TestEntry entry = row("gamma_ignored", counts_and_passes);
  entry.ignore = true;
  entry.ignore_message = "needs a network";
  return entry;
}();
inline constexpr TestEntry alpha_returns_error = row("alpha_returns_error", returns_error);
inline constexpr TestEntry beta_throws = row("beta_throws", throws_runtime_error);

// In ascending order of the names, as the harness requires.
inline constexpr const TestEntry* mixed[] = {&alpha_returns_error, &beta_throws, &gamma_ignored,
                                             &passes_first, &zeta_fails};

inline constexpr TestEntry pass_a = row("pass_a", counts_and_passes);
inline constexpr TestEntry pass_b = row("pass_b", counts_and_passes);
inline constexpr TestEntry pass_c = row("pass_c", counts_and_passes);
inline constexpr const TestEntry* three_passing[] = {&pass_a, &pass_b, &pass_c};

// --- Running ----------------------------------------------------------------------------------

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline Environment plain_environment() {
  Environment environment;
  environment.processors = 2;
  return environment;
}

struct RunSetup {
  Environment environment = plain_environment();
  ThreadStarter* starter = nullptr;
  std::chrono::milliseconds running_long_after = 60s;
  RecordingSink* sink = nullptr;
  harness::ProgramInfo program{};
};

inline RunResult run_with(std::vector<std::string> arguments, harness::Registry registry,
                   RunSetup setup = {}) {
  RecordingSink own_sink;
  RecordingSink& sink = setup.sink != nullptr ? *setup.sink : own_sink;
  active_sink = &sink;
  arguments.insert(arguments.begin(), "/bin/prog");
  const RunHooks hooks{
      sink, setup.starter != nullptr ? *setup.starter : harness::internal::system_thread_starter(),
      setup.running_long_after};
  const int status =
      harness::internal::run_main(arguments, registry, setup.environment, hooks, setup.program);
  active_sink = nullptr;
  return {status, sink.out(), sink.err()};
}

// The time taken is the one part of the report that changes from run to run.
inline std::string without_time(const std::string& text) {
  return testkit::replace_all(text, "\\| [0-9]+\\.[0-9]{2}s\n", "| Ts\n");
}

inline std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class RunMain : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
};

// The tests' scratch directories and the independent JSON reader.
using testkit::ScratchDirectory;
using testkit::read_file;
using testkit::json_lines;

inline std::vector<testkit::Value> events_of(const std::vector<testkit::Value>& lines,
                                      std::string_view name) {
  std::vector<testkit::Value> found;
  for (const auto& line : lines) {
    if (line.value("name", "") == name) found.push_back(line);
  }
  return found;
}

// A directory that a test makes where the report is to go, as anything else could while the run
// is under way: the place was fine when the run started, and fails when the report is written.
inline std::filesystem::path planted_directory;

inline Outcome plants_a_directory_at_the_report() {
  ++bodies_run;
  std::filesystem::create_directories(planted_directory / "inside");
  return {};
}

inline constexpr TestEntry plants = row("plants_a_directory", plants_a_directory_at_the_report);
inline constexpr const TestEntry* planting[] = {&plants};

// Fails the calls whose numbers (from 0) it is given, with the error given.
class FailingStarter final : public ThreadStarter {
 public:
  FailingStarter(std::set<int> failing_calls, std::errc error)
      : failing_calls_(std::move(failing_calls)), error_(error) {}
  std::expected<harness::internal::Thread, std::error_code> start(
      std::function<void()> work) override {
    if (failing_calls_.contains(calls_++)) return std::unexpected(std::make_error_code(error_));
    return harness::internal::Thread(std::thread(std::move(work)));
  }
  int calls() const { return calls_.load(); }

 private:
  std::set<int> failing_calls_;
  std::errc error_;
  std::atomic<int> calls_{0};  // read by test bodies too
};

}  // namespace harness::test::session
