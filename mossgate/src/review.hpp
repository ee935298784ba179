// The review of a project: its configuration, its tags and the deterministic findings.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "model.hpp"
#include "scan.hpp"

namespace mossgate {

// Findings in a fixed order: missing scan roots, then tags in scan order (unknown requirement,
// unexpected stage), then requirements in declaration order (missing stages).
std::vector<Finding> find_findings(const Config& config, const std::vector<Tag>& tags,
                                   const std::vector<ScanRoot>& missing_roots);

struct ReviewError {
  std::string text;
};

std::expected<Review, ReviewError> review_project(const std::filesystem::path& project_dir);

// The prompt for the person or agent who checks the placement of each tag.
std::string review_prompt(const Review& review);

// One JSON object with schemaVersion, findings, requirements and agentPrompt, and a line feed.
std::string review_json(const Review& review);

}  // namespace mossgate
