// The review prompt: the requirements with their tags, the findings, and how to answer.
#include "prompt.hpp"

#include <string>

namespace mossgate {
namespace {

// Builds the prompt as one string: an introduction, each requirement with its tags, the findings,
// and the form of the answer. The text depends on nothing but the Review, so equal reviews give
// equal prompts. Tags and findings share one PATH:LINE form, and the answer has to repeat it for
// each tag.
std::string location_text(const Location& location) {
  return location.path + ":" + std::to_string(location.line);
}

// Describes the tag lines that review_prompt writes, with stage first and then PATH:LINE. A change
// to those lines needs the same change here, and "listed above" holds only while this text follows
// them.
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
  // Goes by declaration order, with the tags of each requirement in scan order. A tag that names
  // an undeclared requirement matches no entry here and appears only among the findings.
  for (const auto& requirement : review.config.requirements) {
    out += "\n" + requirement.id + " \u2014 " + requirement.title + "\n";
    bool any = false;
    for (const auto& tag : review.tags) {
      if (tag.requirement != requirement.id) continue;
      out += "  " + tag.stage + "  " + location_text(tag.location) + "\n";
      any = true;
    }
    // A requirement without tags stays in the list with a marker, so the gap is visible even when
    // it requires no stage and has no finding.
    if (!any) out += "  (no tags)\n";
  }
  out += "\n";
  if (review.findings.empty()) {
    out += "Deterministic findings: none\n";
  } else {
    out += "Deterministic findings (" + std::to_string(review.findings.size()) + "):\n";
    for (const auto& finding : review.findings) {
      // Gives lines such as "  - missing_stage at mossgate.toml:3: requirement REQ-1 has no tag
      // for stage test".
      out += "  - " + std::string(kind_name(finding.kind)) + " at " +
             location_text(finding.location) + ": " + finding.message + "\n";
    }
  }
  out += "\n";
  out += how_to_report_back;
  return out;
}

}  // namespace mossgate
