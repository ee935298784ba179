// Windows: the C runtime opens standard output in text mode; switch it to binary.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "platform.hpp"

namespace mossgate {

void set_binary_stdout() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace mossgate
