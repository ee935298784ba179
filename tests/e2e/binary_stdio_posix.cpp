// POSIX streams are binary already.
#include "binary_stdio.hpp"

namespace review::e2e {

void binary_stdio() {}

}  // namespace review::e2e
