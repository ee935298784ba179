// POSIX streams are binary already.
#include <unistd.h>

#include "binary_stdio.hpp"

namespace review::e2e {

void binary_stdio() {}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

}  // namespace review::e2e
