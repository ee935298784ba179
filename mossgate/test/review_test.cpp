// Findings of each kind, and the prompt and JSON report for the review fixture.
#include <gtest/gtest.h>

#include "json_lines.hpp"
#include "prompt.hpp"
#include "report_json.hpp"
#include "review.hpp"
#include "review_fixture.hpp"
#include "scratch_directory.hpp"

namespace mossgate {
namespace {

// Runs whole reviews on small projects in scratch directories and checks the findings, the prompt
// and the JSON made from the same Review. This first helper unwraps the result of review_project;
// on an error it records a failure and returns an empty Review, so the calling test goes on to its
// own checks. The tests then compare findings as text lines, and parse the JSON again instead of
// comparing its raw text.
Review review_of(const testkit::ScratchDirectory& project) {
  auto review = review_project(project.path());
  EXPECT_TRUE(review.has_value()) << (review ? "" : review.error().text);
  return review ? std::move(*review) : Review{};
}

// Writes kind, requirement, stage, place and message with one space between them. Empty fields
// keep their spaces, so a missing scan root shows three spaces after its kind.
std::vector<std::string> describe(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) {
    out.push_back(std::string(kind_name(f.kind)) + " " + f.requirement + " " + f.stage + " " +
                  f.location.path + ":" + std::to_string(f.location.line) + " " + f.message);
  }
  return out;
}

TEST(Review, FixtureHasNoFindingsAndOneTag) {
  const testkit::ScratchDirectory project;
  project.write("mossgate.toml", test::fixture_config);
  project.write("src/auth.rs", test::fixture_source);
  const auto review = review_of(project);
  // The streamed part is evaluated only when the check fails, and then there is at least one
  // finding for front() to return.
  EXPECT_TRUE(review.findings.empty()) << describe(review.findings).front();
  ASSERT_EQ(review.tags.size(), 1u);

  const auto prompt = review_prompt(review);
  // Looks for one fragment each from the opening, the requirement heading, the tag line and the
  // answer section, so other wording can change without breaking this test.
  for (const char* fragment : {"Tag placement review", "REQ-A-001 \u2014 Authenticate the user",
                               "impl  src/auth.rs:1", "How to report back"}) {
    EXPECT_TRUE(prompt.contains(fragment)) << fragment;
  }
  EXPECT_FALSE(prompt.contains('\r'));

  const auto text = review_json(review);
  // review_json ends its object with a single line feed.
  ASSERT_TRUE(text.ends_with("}\n"));
  const auto report = testkit::Value::parse(text);
  ASSERT_TRUE(report["schemaVersion"].is_number_unsigned());
  EXPECT_EQ(report["schemaVersion"].integer(), 1);
  EXPECT_EQ(report["findings"], testkit::Value::array());
  // The prompt inside the JSON must equal the one printed without --json, character for character.
  EXPECT_EQ(report["agentPrompt"].string(), prompt);
  EXPECT_EQ(report["requirements"][0]["tags"][0],
            testkit::Value::object({{"stage", "impl"}, {"path", "src/auth.rs"}, {"line", 1}}));
}

TEST(Review, FindsEachKind) {
  const testkit::ScratchDirectory project;
  project.write("mossgate.toml",
                "[scan]\nroots = [\"src\", \"docs\"]\n"
                "[[requirements]]\nid = \"REQ-1\"\ntitle = \"One\"\nrequired_stages = [\"impl\", \"test\"]\n");
  project.write("src/a.rs", "// [impl->REQ-1]\n// [impl->REQ-9] [doc->REQ-1]\n");
  const auto review = review_of(project);
  // Comparing the whole vector checks the order too: roots first, then tags, then missing stages.
  EXPECT_EQ(describe(review.findings),
            (std::vector<std::string>{
                "missing_scan_root   mossgate.toml:2 scan root 'docs' does not exist",
                "unknown_requirement REQ-9 impl src/a.rs:2 tag [impl->REQ-9] names a requirement that "
                "mossgate.toml does not declare",
                "unexpected_stage REQ-1 doc src/a.rs:2 requirement REQ-1 does not require stage doc",
                "missing_stage REQ-1 test mossgate.toml:3 requirement REQ-1 has no tag for stage test"}));

  const auto prompt = review_prompt(review);
  EXPECT_TRUE(prompt.contains("Deterministic findings (4):")) << prompt;
  const auto report = testkit::Value::parse(review_json(review));
  ASSERT_EQ(report["findings"].size(), 4u);
  // The first finding is the missing root, whose empty requirement has to come out as null and not
  // as an empty string.
  EXPECT_EQ(report["findings"][0]["requirement"], nullptr);
  EXPECT_EQ(report["findings"][1],
            testkit::Value::object(
                {{"kind", "unknown_requirement"},
                 {"requirement", "REQ-9"},
                 {"stage", "impl"},
                 {"location", testkit::Value::object({{"path", "src/a.rs"}, {"line", 2}})},
                 {"message", "tag [impl->REQ-9] names a requirement that mossgate.toml does not declare"}}));
}

// With no required stages, a requirement without tags gives no finding, so only the prompt shows
// that it has none.
TEST(Review, RequirementWithoutTagsIsListedAsSuch) {
  const testkit::ScratchDirectory project;
  project.write("mossgate.toml",
                "[scan]\nroots = [\"src\"]\n[[requirements]]\nid = \"R\"\ntitle = \"T\"\nrequired_stages = []\n");
  project.write("src/a.rs", "nothing\n");
  const auto review = review_of(project);
  EXPECT_TRUE(review.findings.empty());
  // The fragment spans two lines, so the marker has to stand directly below the requirement's
  // heading.
  EXPECT_TRUE(review_prompt(review).contains("R \u2014 T\n  (no tags)\n"));
}

TEST(Review, PathsThatAreNotUtf8StillGiveValidJson) {
  const testkit::ScratchDirectory project;
  project.write("mossgate.toml",
                "[scan]\nroots = [\"src\"]\n[[requirements]]\nid = \"R\"\ntitle = \"T\"\nrequired_stages = [\"impl\"]\n");
  project.write("src/a.rs", "[impl->R]\n");
  auto review = review_of(project);
  ASSERT_EQ(review.tags.size(), 1u);
  // The path is changed after the review because some file systems refuse a name that is not
  // UTF-8. The byte 0xff occurs nowhere in valid UTF-8.
  review.tags[0].location.path = "src/\xff.rs";
  const auto report = testkit::Value::parse(review_json(review));
  // The three bytes are U+FFFD in UTF-8: the one bad byte becomes one replacement character and
  // the rest of the path stays as it was. With the JSON library's default strict handling, dump
  // would throw instead.
  EXPECT_EQ(report["requirements"][0]["tags"][0]["path"], "src/\xef\xbf\xbd.rs");
}

}  // namespace
}  // namespace mossgate
