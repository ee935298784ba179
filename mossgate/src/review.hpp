// The review of a project: its configuration, its tags and the deterministic findings.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "model.hpp"

namespace mossgate {

struct ReviewError {
  std::string text;
};

std::expected<Review, ReviewError> review_project(const std::filesystem::path& project_dir);

}  // namespace mossgate
