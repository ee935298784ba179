// Notes for test bodies: a titled text attached to the test running on the calling thread,
// shown in the reports only if that test fails, after its failure message; and notices, told at
// once whatever the test's outcome.
#pragma once

#include <string>

namespace harness {

// Attaches the note to the test case running on the calling thread; outside a test it does nothing.
void add_failure_note(std::string title, std::string text);

// Tells `text` (one line, without its line feed) about the test case running on the calling
// thread at once, as the notice of a slow test is told: on the console "test NAME: TEXT", in the
// --json stream an event "notice" of the test; the test's own event at its end carries its
// notices too ("notices"). The outcome stays as the body makes it. Outside a test it does
// nothing.
void notice(std::string text);

}  // namespace harness
