// POSIX: SIGKILL on itself.
#include <signal.h>
#include <unistd.h>

#include "helpers/misbehaving_platform.hpp"

namespace review::test {

void end_abruptly() {
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught; this only satisfies [[noreturn]].
  ::_exit(99);
}

}  // namespace review::test
