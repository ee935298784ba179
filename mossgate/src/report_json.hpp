// The review as one JSON object: schemaVersion, findings, requirements and agentPrompt.
#pragma once

#include <string>

#include "model.hpp"

namespace mossgate {

// The object on one line, and a line feed.
std::string review_json(const Review& review);

}  // namespace mossgate
