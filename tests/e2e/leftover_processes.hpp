// What a tool left running, found by a marker that everything it started inherits (a variable of
// its environment), not by the programs' names: a wrapper's children are `sleep`s and shells like
// any other.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace review::e2e {

// The processes still running (not ended and waiting to be reaped) whose environment, as /proc
// shows it, holds `variable` set to `value`.
std::vector<pid_t> processes_carrying(std::string_view variable, std::string_view value);

}  // namespace review::e2e
