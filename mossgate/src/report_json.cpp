// The review as one JSON object, for programs that read the review rather than people.
#include "report_json.hpp"

#include <nlohmann/json.hpp>

#include "prompt.hpp"

namespace mossgate {

std::string review_json(const Review& review) {
  using nlohmann::ordered_json;
  ordered_json findings = ordered_json::array();
  for (const auto& finding : review.findings) {
    ordered_json item;
    item["kind"] = kind_name(finding.kind);
    item["requirement"] = finding.requirement.empty() ? ordered_json() : ordered_json(finding.requirement);
    item["stage"] = finding.stage.empty() ? ordered_json() : ordered_json(finding.stage);
    item["location"] = {{"path", finding.location.path}, {"line", finding.location.line}};
    item["message"] = finding.message;
    findings.push_back(std::move(item));
  }
  ordered_json requirements = ordered_json::array();
  for (const auto& requirement : review.config.requirements) {
    ordered_json tags = ordered_json::array();
    for (const auto& tag : review.tags) {
      if (tag.requirement != requirement.id) continue;
      tags.push_back({{"stage", tag.stage}, {"path", tag.location.path}, {"line", tag.location.line}});
    }
    requirements.push_back({{"id", requirement.id},
                            {"title", requirement.title},
                            {"requiredStages", requirement.required_stages},
                            {"tags", std::move(tags)}});
  }
  ordered_json report;
  report["schemaVersion"] = 1;
  report["findings"] = std::move(findings);
  report["requirements"] = std::move(requirements);
  report["agentPrompt"] = review_prompt(review);
  // Paths and titles are bytes from the project; anything that is not UTF-8 becomes U+FFFD
  // rather than making the report unwritable.
  return report.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace mossgate
