// POSIX: standard output is already a byte stream.
#include "platform.hpp"

namespace mossgate {

void set_binary_stdout() {}

}  // namespace mossgate
