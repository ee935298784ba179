// Notes for test bodies: a titled text attached to the test running on the calling thread,
// shown in the reports only if that test fails, after its failure message.
#pragma once

#include <string>

namespace harness {

// Attaches the note to the test case running on the calling thread; outside a test it does nothing.
void add_failure_note(std::string title, std::string text);

}  // namespace harness
