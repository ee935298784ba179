// POSIX: a tool leads a process group of its own, whose id is the tool's process id, so that a
// deadline or an interruption reaches everything it started there, and its own `kill 0` reaches
// nothing of this program. Used by tool_process_posix.cpp and interruption_posix.cpp.
#pragma once

#include <sys/types.h>

namespace review {

// Sends `signal` to the group that `leader` leads, and to the leader itself where it has moved to
// another group. Only while the leader is unreaped: until then its process id, and so the group's
// id, cannot be taken by another process, whatever is left in the group.
void signal_tool_group(pid_t leader, int signal) noexcept;

// Whether a process of the group `leader` leads is still running, the unreaped leader aside: one
// that has ended and waits to be reaped does not count. Read from /proc, where the system has it;
// where it cannot be read, the group counts as running, so that it is ended rather than left.
bool tool_group_running(pid_t leader);

}  // namespace review
