// What the tool needs from the platform beyond the standard library.
#pragma once

namespace mossgate {

// Standard output carries bytes unchanged: no "\n" to "\r\n" translation on any platform.
void set_binary_stdout();

}  // namespace mossgate
