// The review prompt as text, and the same review as one JSON object.
#include <nlohmann/json.hpp>

#include "review.hpp"

namespace mossgate {
namespace {

std::string location_text(const Location& location) {
  return location.path + ":" + std::to_string(location.line);
}

constexpr const char* how_to_report_back =
    "How to report back\n"
    "\n"
    "Answer with exactly one line per tag listed above, in the same order, and nothing else:\n"
    "\n"
    "  STAGE  PATH:LINE  VERDICT  REASON\n"
    "\n"
    "- STAGE and PATH:LINE: copied unchanged from the tag's line above.\n"
    "- VERDICT: one of\n"
    "    confirmed  the code at the location implements the requirement at that stage;\n"
    "    misplaced  the requirement is implemented, but elsewhere (name the place in REASON);\n"
    "    unrelated  the code at the location does not implement the requirement.\n"
    "- REASON: one sentence on what the code at the location does.\n"
    "\n"
    "Example:\n"
    "  test  tests/login_test.rs:12  confirmed  the test logs in with a wrong password and expects a refusal\n";

}  // namespace

std::string review_prompt(const Review& review) {
  std::string out;
  out += "Tag placement review\n\n";
  out += "Each tag below claims that the code at its location implements a requirement at a\n"
         "stage. Open every location, read the code the tag sits on, and judge the claim.\n\n";
  out += "Requirements and their tags:\n";
  for (const auto& requirement : review.config.requirements) {
    out += "\n" + requirement.id + " \u2014 " + requirement.title + "\n";
    bool any = false;
    for (const auto& tag : review.tags) {
      if (tag.requirement != requirement.id) continue;
      out += "  " + tag.stage + "  " + location_text(tag.location) + "\n";
      any = true;
    }
    if (!any) out += "  (no tags)\n";
  }
  out += "\n";
  if (review.findings.empty()) {
    out += "Deterministic findings: none\n";
  } else {
    out += "Deterministic findings (" + std::to_string(review.findings.size()) + "):\n";
    for (const auto& finding : review.findings) {
      out += "  - " + std::string(kind_name(finding.kind)) + " at " +
             location_text(finding.location) + ": " + finding.message + "\n";
    }
  }
  out += "\n";
  out += how_to_report_back;
  return out;
}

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
