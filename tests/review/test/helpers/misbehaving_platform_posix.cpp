// POSIX: SIGKILL on itself; getpid.
#include <signal.h>
#include <unistd.h>

#include "helpers/misbehaving_platform.hpp"

namespace review::test {

void end_abruptly() {
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught; this only satisfies [[noreturn]].
  ::_exit(99);
}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

}  // namespace review::test
