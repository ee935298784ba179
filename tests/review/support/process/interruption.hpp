// Ending an interrupted run cleanly: on SIGINT, SIGTERM or SIGHUP (on Windows Ctrl+C and
// Ctrl+Break) the tools that are still running are ended, one line on standard error names the
// cause and the test cases that were running, and the program ends the way the interruption
// would have ended it. One implementation file per platform.
#pragma once

#include <string_view>

namespace review {

// What else must hear of an interruption once the tools have ended, before the program ends:
// the test harness, so that its reports end as an interrupted run (given the cause, such as
// "SIGTERM").
using InterruptionReport = void (*)(std::string_view cause);

// Sets up the watch the first time it is called; later calls do nothing. A signal that this
// program's caller set to be ignored stays ignored.
void watch_for_interruption(InterruptionReport report);

}  // namespace review
