// No line-end translation on the standard streams (a matter only on Windows).
#pragma once

namespace review::e2e {

void binary_stdio();

}  // namespace review::e2e
