// The review of a project: its configuration read, its scan roots scanned, and the findings.
#include "review.hpp"

#include "config.hpp"
#include "findings.hpp"
#include "scan.hpp"

namespace mossgate {

std::expected<Review, ReviewError> review_project(const std::filesystem::path& project_dir) {
  auto config = load_config(project_dir);
  if (!config) return std::unexpected(ReviewError{config.error().text});
  auto scanned = scan(project_dir, config->roots);
  if (!scanned) return std::unexpected(ReviewError{scanned.error().text});
  Review review;
  review.findings = find_findings(*config, scanned->tags, scanned->missing_roots);
  review.config = std::move(*config);
  review.tags = std::move(scanned->tags);
  return review;
}

}  // namespace mossgate
