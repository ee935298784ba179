// The unsigned 128-bit integer that nanosecond counts since the Unix epoch are held in.
#pragma once

#include <string>

namespace review {

__extension__ using U128 = unsigned __int128;

// Plain decimal digits: no sign, no fill, no grouping; zero is "0".
std::string to_decimal(U128 value);

}  // namespace review
