// POSIX only: what a ConsoleWritesScope (system/console.hpp) changed in the calling thread's
// signal mask, for the thread starter, which starts threads with the mask from before.
#pragma once

#include <signal.h>

namespace harness::internal {

// The mask the calling thread had before the innermost ConsoleWritesScope living on it blocked
// SIGPIPE, or null when no scope lives on it or the thread had blocked SIGPIPE itself.
const sigset_t* mask_before_console_scope();

}  // namespace harness::internal
