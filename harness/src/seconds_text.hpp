// Seconds as the reports write them: one formatter, each report choosing its number of decimals.
#pragma once

#include <string>

namespace harness::internal {

// Seconds with the given number of decimals, e.g. "0.52".
std::string format_seconds(double seconds, int decimals);

}  // namespace harness::internal
