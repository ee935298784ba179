// The deterministic findings of a review: what follows from comparing the configuration with the
// tags, without reading the code a tag sits on.
#pragma once

#include <vector>

#include "model.hpp"

namespace mossgate {

// Findings in a fixed order: missing scan roots, then tags in scan order (unknown requirement,
// unexpected stage), then requirements in declaration order (missing stages).
std::vector<Finding> find_findings(const Config& config, const std::vector<Tag>& tags,
                                   const std::vector<ScanRoot>& missing_roots);

}  // namespace mossgate
