// A small program built on the harness, run as a child process by the harness's own tests. Its
// tests pass, fail in each way a body can fail, are ignored, are expected to fail, wait for each
// other, and say which thread they run on.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness/check.hpp"
#include "harness/harness.hpp"
#include "harness/notes.hpp"
#include "harness/output.hpp"
#include "system/threads.hpp"

namespace {

using harness::ExpectedFailure;
using harness::Outcome;
using harness::TestEntry;

std::thread::id main_thread;

Outcome passes_and_prints() {
  harness::print_out("hello from passes_and_prints\n");
  harness::print_err("a note on standard error from passes_and_prints\n");
  return {};
}

Outcome equality_check_fails() {
  const int sum = 1 + 1;
  harness::check_eq(sum, 3, "one and one make three");
  return {};
}

Outcome always_fails() { harness::fail("this body always fails"); }

Outcome fails_with_full_disk() {
  harness::check(false, "cannot save the file: disk is full");
  return {};
}

Outcome fails_with_permission() {
  harness::check(false, "cannot save the file: permission denied");
  return {};
}

Outcome succeeds() { return {}; }

Outcome ignored_body() {
  harness::print_out("an ignored test ran\n");
  return {};
}

Outcome returns_an_error() { return std::unexpected(std::string("the body returned this error")); }

Outcome throws_runtime_error() { throw std::runtime_error("boom from the body"); }

Outcome reports_its_thread() {
  const auto name = harness::internal::current_thread_name();
  harness::print_out("thread name: " + name.value_or("(unknown)") + "\n");
  harness::print_out(std::string("own thread: ") +
                     (std::this_thread::get_id() != main_thread ? "yes" : "no") + "\n");
  return {};
}

// Output that every report format must carry without breaking: controls and escape sequences,
// ill-formed UTF-8, a noncharacter, the end of an XML CDATA section, quotes and markup.
Outcome awkward_output_fails() {
  harness::print_out("tab\there, quotes \" and ', ampersand & <tag> ]]> end\n");
  harness::print_out("controls: \x01\x07\x1b[31mred\x1b[0m \x7f cr\r\n");
  harness::print_err("bad utf-8: \xff\xfe \xc3( \xed\xa0\x80 nonchar \xef\xbf\xbe ok: \xc3\xa9\n");
  harness::add_failure_note("note <&>\"", "note text ]]> \x1b[2J");
  harness::fail("message with \"quotes\" <and> & \x1b escape ]]>");
}

// A note on a test that passes is never shown.
Outcome notes_on_a_passing_test() {
  harness::add_failure_note("unseen note", "this note must not be shown");
  return {};
}

// The two partner tests each wait for the other to be running at the same time. How long they
// wait comes from DEMO_PARTNER_WAIT_MS: the tests that expect them to meet give them a minute,
// the ones that expect them not to give them a moment.
std::mutex partner_mutex;
std::condition_variable partner_arrived;
int partners_running = 0;
bool partners_met = false;

std::chrono::milliseconds partner_wait() {
  const char* text = std::getenv("DEMO_PARTNER_WAIT_MS");  // NOLINT(concurrency-mt-unsafe)
  return std::chrono::milliseconds(text != nullptr ? std::strtol(text, nullptr, 10) : 2000);
}

Outcome waits_for_partner() {
  bool met = false;
  {
    std::unique_lock lock(partner_mutex);
    if (++partners_running >= 2) partners_met = true;
    partner_arrived.notify_all();
    met = partner_arrived.wait_for(lock, partner_wait(), [] { return partners_met; });
    --partners_running;
  }
  harness::print_out(met ? "partner was running: yes\n" : "partner was running: no\n");
  return {};
}

// A row whose position fields point at the place where it is made.
constexpr TestEntry row(std::string_view name, harness::TestBody body,
                        std::source_location where = std::source_location::current()) {
  return TestEntry{.name = name,
                   .body = body,
                   .source_path = where.file_name(),
                   .start_line = where.line(),
                   .start_col = where.column(),
                   .end_line = where.line(),
                   .end_col = where.column() + name.size()};
}

constexpr TestEntry with_expected_failure(TestEntry entry, ExpectedFailure expected) {
  entry.expected_failure = expected;
  return entry;
}

constexpr TestEntry ignored(TestEntry entry, std::optional<std::string_view> message) {
  entry.ignore = true;
  entry.ignore_message = message;
  return entry;
}

constexpr TestEntry labelled(TestEntry entry, bool compile_fail, bool compile_only) {
  entry.compile_fail = compile_fail;
  entry.compile_only = compile_only;
  return entry;
}

constexpr TestEntry equality_check_fails_row = row("equality_check_fails", equality_check_fails);
constexpr TestEntry expected_failure_any_row =
    with_expected_failure(row("expected_failure_any_fails", always_fails), ExpectedFailure::any());
constexpr TestEntry expected_failure_but_passes_row =
    with_expected_failure(row("expected_failure_but_passes", succeeds), ExpectedFailure::any());
constexpr TestEntry expected_failure_text_differs_row =
    with_expected_failure(row("expected_failure_text_differs", fails_with_permission),
                          ExpectedFailure::with_text("disk is full"));
constexpr TestEntry expected_failure_text_matches_row =
    with_expected_failure(row("expected_failure_text_matches", fails_with_full_disk),
                          ExpectedFailure::with_text("disk is full"));
constexpr TestEntry ignored_with_reason_row =
    ignored(row("ignored_with_reason", ignored_body), "needs a network");
constexpr TestEntry ignored_without_reason_row =
    ignored(row("ignored_without_reason", ignored_body), std::nullopt);
constexpr TestEntry marked_compile_fail_row =
    labelled(row("marked_compile_fail", succeeds), true, false);
constexpr TestEntry marked_compile_only_row =
    labelled(row("marked_compile_only", succeeds), false, true);
constexpr TestEntry passes_and_prints_row = row("passes_and_prints", passes_and_prints);
constexpr TestEntry reports_its_thread_row = row("reports_its_thread", reports_its_thread);
constexpr TestEntry returns_an_error_row = row("returns_an_error", returns_an_error);
constexpr TestEntry throws_runtime_error_row = row("throws_runtime_error", throws_runtime_error);
constexpr TestEntry waits_for_partner_a_row = row("waits_for_partner_a", waits_for_partner);
constexpr TestEntry waits_for_partner_b_row = row("waits_for_partner_b", waits_for_partner);

constexpr TestEntry awkward_output_fails_row = row("awkward_output_fails", awkward_output_fails);
constexpr TestEntry notes_on_a_passing_test_row =
    row("notes_on_a_passing_test", notes_on_a_passing_test);

// In ascending byte order of the names, as the harness requires.
constexpr const TestEntry* registry[] = {
    &awkward_output_fails_row,
    &equality_check_fails_row,
    &expected_failure_any_row,
    &expected_failure_but_passes_row,
    &expected_failure_text_differs_row,
    &expected_failure_text_matches_row,
    &ignored_with_reason_row,
    &ignored_without_reason_row,
    &marked_compile_fail_row,
    &marked_compile_only_row,
    &notes_on_a_passing_test_row,
    &passes_and_prints_row,
    &reports_its_thread_row,
    &returns_an_error_row,
    &throws_runtime_error_row,
    &waits_for_partner_a_row,
    &waits_for_partner_b_row,
};

}  // namespace

int main(int argc, char** argv) {
  main_thread = std::this_thread::get_id();
  harness::run(argc, argv, registry);
}
