// The deterministic findings: what can be judged without reading the code a tag sits on.
#include "findings.hpp"

#include <algorithm>

#include "config.hpp"

namespace mossgate {

// Compares the declared requirements with the tags from the scan and lists each mismatch as a
// Finding. find_findings makes three passes, over missing roots, tags and requirements, and the
// order of these passes is the order of the result. The passes over roots and requirements point
// into the configuration, the pass over tags into the sources. The prompt and the JSON report
// print the names that kind_name returns, so changing one changes both outputs.
const char* kind_name(FindingKind kind) {
  switch (kind) {
    case FindingKind::missing_scan_root: return "missing_scan_root";
    case FindingKind::unknown_requirement: return "unknown_requirement";
    case FindingKind::unexpected_stage: return "unexpected_stage";
    case FindingKind::missing_stage: return "missing_stage";
  }
  // Reached only by a value outside the enumerators. As the switch has no default label, a
  // compiler can warn when a new kind lacks its case.
  return "unknown";
}

namespace {

// Compares whole strings exactly, so a tag with stage Impl does not meet a required impl.
bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::vector<Finding> find_findings(const Config& config, const std::vector<Tag>& tags,
                                   const std::vector<ScanRoot>& missing_roots) {
  std::vector<Finding> findings;
  for (const auto& root : missing_roots) {
    // Requirement and stage stay empty here, which review_json writes as null.
    findings.push_back({FindingKind::missing_scan_root, {}, {}, {config_file_name, root.line},
                        "scan root '" + root.path + "' does not exist"});
  }
  for (const auto& tag : tags) {
    // The first match is the only one, since parse_config rejects a repeated id.
    const auto requirement =
        std::find_if(config.requirements.begin(), config.requirements.end(),
                     [&](const Requirement& r) { return r.id == tag.requirement; });
    if (requirement == config.requirements.end()) {
      findings.push_back({FindingKind::unknown_requirement, tag.requirement, tag.stage, tag.location,
                          "tag [" + tag.stage + "->" + tag.requirement +
                              "] names a requirement that " + config_file_name + " does not declare"});
    } else if (!contains(requirement->required_stages, tag.stage)) {
      // An else branch, so a tag yields at most one finding. A requirement with an empty stage
      // list gets this finding for each of its tags.
      findings.push_back({FindingKind::unexpected_stage, tag.requirement, tag.stage, tag.location,
                          "requirement " + tag.requirement + " does not require stage " + tag.stage});
    }
  }
  for (const auto& requirement : config.requirements) {
    for (const auto& stage : requirement.required_stages) {
      // One matching tag in any file is enough. With impl and test required and only impl tagged,
      // the loop adds a single finding, for test.
      const bool tagged = std::any_of(tags.begin(), tags.end(), [&](const Tag& t) {
        return t.requirement == requirement.id && t.stage == stage;
      });
      if (!tagged) {
        findings.push_back({FindingKind::missing_stage, requirement.id, stage,
                            {config_file_name, requirement.line},
                            "requirement " + requirement.id + " has no tag for stage " + stage});
      }
    }
  }
  return findings;
}

}  // namespace mossgate
