// The registry of the review test program: its test cases' rows, in byte order of their names.
#pragma once

#include "harness/harness.hpp"

namespace review {

extern const harness::Registry registry;

}  // namespace review
