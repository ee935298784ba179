// Windows: the C runtime's text mode would turn each line feed into CR LF.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "binary_stdio.hpp"

namespace review::e2e {

void binary_stdio() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

unsigned long process_id() { return GetCurrentProcessId(); }

}  // namespace review::e2e
