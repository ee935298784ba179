// What the fake tool needs from the platform: binary standard streams and its process id.
#pragma once

namespace review::e2e {

// No line-end translation on the standard streams (a matter only on Windows).
void binary_stdio();

unsigned long process_id();

}  // namespace review::e2e
