// The review prompt, for the person or agent who checks the placement of each tag.
#pragma once

#include <string>

#include "model.hpp"

namespace mossgate {

std::string review_prompt(const Review& review);

}  // namespace mossgate
