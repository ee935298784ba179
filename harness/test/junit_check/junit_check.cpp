// Reads a JUnit report that the demo program wrote and checks it with a real XML parser
// (pugixml): the document is well-formed UTF-8 XML that keeps the rules of junit-10.xsd, the
// schema that CI servers' JUnit tooling validates against, its counts agree with its test cases,
// and the awkward output of the demo's failing test arrives whole, with what XML cannot hold as
// visible escapes. A native program, so that it also checks the reports that the Windows build
// writes under Wine.
//
//   junit_check FILE           FILE is the report of: harness_demo --junit FILE --exact
//                              ignored_with_reason passes_and_prints awkward_output_fails
//                              notes_on_a_passing_test
//   junit_check --schema FILE  only the schema's rules and the counts, for any report
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Running total for the whole program. Nothing resets it, and at the end of main the exit status
// is 0 only if it is still zero.
int failures = 0;

// Records a broken rule and returns instead of ending the program, so that one run can report
// several. A caller whose next step relies on the condition has to test it again itself, as main
// does with the two list sizes before it indexes.
void expect(bool condition, const std::string& what) {
  if (condition) return;
  ++failures;
  std::fprintf(stderr, "junit_check: %s\n", what.c_str());
}

// A missing attribute, or a null node, reads as empty text, so an absent attribute fails any
// comparison with a non-empty value. The view points into the parsed document and must not outlive
// it.
std::string_view attribute(const pugi::xml_node& node, const char* name) {
  return node.attribute(name).as_string();
}

// Compares spellings, not numbers: for 5 only "5" passes, not "05" or " 5". An absent attribute
// reads as empty and so fails even where the count is 0.
bool is_count(std::string_view text, std::size_t value) { return text == std::to_string(value); }

// One element's rules in junit-10.xsd: the attributes it may carry, those it must, and the
// children it may hold, in the order the schema's sequence gives them.
struct ElementRule {
  std::string_view name;
  // Has to repeat the names in `required`, because each attribute found on an element is looked up
  // here alone.
  std::vector<std::string_view> allowed;
  std::vector<std::string_view> required;
  std::vector<std::string_view> children;  // in their order; each may repeat or be left out
};

// Elements are looked up by name wherever they stand, so system-out has one rule for both
// testsuite and testcase. Which parent may hold it is decided by the parent's own list of
// children.
const std::vector<ElementRule> schema_rules{
    {"testsuites", {"name", "time", "tests", "failures", "disabled", "errors"}, {}, {"testsuite"}},
    {"testsuite",
     {"name", "tests", "failures", "errors", "time", "disabled", "skipped", "timestamp", "hostname",
      "id", "package"},
     {"name", "tests"},
     {"properties", "testcase", "system-out", "system-err"}},
    {"properties", {}, {}, {"property"}},
    {"property", {"name", "value"}, {"name", "value"}, {}},
    {"testcase",
     {"name", "assertions", "time", "classname", "status"},
     {"name"},
     {"skipped", "error", "failure", "system-out", "system-err"}},
    {"skipped", {"message"}, {}, {}},
    {"error", {"type", "message"}, {"type", "message"}, {}},
    {"failure", {"type", "message"}, {"type", "message"}, {}},
    {"system-out", {}, {}, {}},
    {"system-err", {}, {}, {}},
};

bool among(const std::vector<std::string_view>& names, std::string_view name) {
  for (const std::string_view known : names) {
    if (known == name) return true;
  }
  return false;
}

// Checks one element, then calls itself for each child element, so a call on the root covers the
// whole tree. A null node has an empty name, matches no rule and is reported as an unknown
// element.
void check_schema(const pugi::xml_node& element) {
  const std::string_view name = element.name();
  const ElementRule* rule = nullptr;
  for (const ElementRule& candidate : schema_rules) {
    if (candidate.name == name) rule = &candidate;
  }
  // Without a rule there is nothing to compare with, so the attributes and children of an unknown
  // element are not looked at.
  if (rule == nullptr) {
    expect(false, "the schema has no element " + std::string(name));
    return;
  }
  for (const pugi::xml_attribute attribute : element.attributes()) {
    expect(among(rule->allowed, attribute.name()), "the schema allows no attribute " +
                                                       std::string(attribute.name()) + " on " +
                                                       std::string(name));
  }
  for (const std::string_view required : rule->required) {
    // On a pugixml attribute, empty() asks whether it is absent, not whether its value is blank:
    // message="" satisfies the rule.
    expect(!element.attribute(std::string(required).c_str()).empty(),
           std::string(name) + " carries its required attribute " + std::string(required));
  }
  // The position in the rule's list that the last child reached; it may stay or grow but not fall.
  // In a testcase, failure is at 2 and system-out at 3, so a failure after a system-out gives 2
  // against 3 and is reported, while two failures in a row pass.
  std::size_t place = 0;
  for (const pugi::xml_node child : element.children()) {
    // Text is a child node too in pugixml, and the sequence orders elements only.
    if (child.type() != pugi::node_element) continue;
    std::size_t at = 0;
    while (at < rule->children.size() && rule->children[at] != child.name()) ++at;
    // An unknown child leaves `at` at the list's size. That passes the order check below but also
    // becomes the new `place`, so a known sibling after it is reported as out of order as well.
    expect(at < rule->children.size(), "the schema allows no " + std::string(child.name()) +
                                           " in " + std::string(name));
    expect(at >= place, std::string(child.name()) + " stands in the schema's order in " +
                            std::string(name));
    place = at;
    check_schema(child);
  }
}

bool is_seconds(std::string_view text) {
  // strtod would consume nothing of an empty text and leave `end` at its end, which the last line
  // would take for a complete number.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  const double seconds = std::strtod(copy.c_str(), &end);
  // The whole text must be the number: "2.250" passes, while "2.250s" stops at the s and fails.
  return end == copy.c_str() + copy.size() && seconds >= 0.0;
}

// The text as it is after parsing, with entities already resolved. A doubled backslash stands for
// a visible escape in the report, while the bytes after "ok:" are a real UTF-8 letter that must
// arrive unchanged. The carriage return survives only if written as a character reference, since a
// parser turns a bare CR LF into one line feed. The last line breaks off inside the failure's
// location, so the rest of it is not compared.
const std::string awkward_output =
    "tab\there, quotes \" and ', ampersand & <tag> ]]> end\n"
    "controls: \\x01\\x07\\x1b[31mred\\x1b[0m \\x7f cr\r\n"
    "bad utf-8: \\xff\\xfe \\xc3( \\xed\\xa0\\x80 nonchar \\xef\\xbf\\xbe ok: \xc3\xa9\n"
    "test awkward_output_fails failed at harness";
const std::string awkward_message = "message with \"quotes\" <and> & \\x1b escape ]]>\n";
const std::string awkward_note = "--- note <&>\" ---\nnote text ]]> \\x1b[2J\n";

}  // namespace

int main(int argc, char** argv) {
  const bool schema_only = argc == 3 && std::string_view(argv[1]) == "--schema";
  if (argc != 2 && !schema_only) {
    std::fprintf(stderr, "usage: junit_check [--schema] FILE\n");
    return 2;
  }
  const char* const file = argv[argc - 1];
  pugi::xml_document document;
  // By default pugixml drops the XML declaration, which is checked next, so it is asked for here.
  // Naming the encoding keeps pugixml from detecting one by itself.
  const pugi::xml_parse_result parsed =
      document.load_file(file, pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) {
    std::fprintf(stderr, "junit_check: %s is not well-formed XML: %s at offset %td\n", file,
                 parsed.description(), parsed.offset);
    return 1;
  }
  const pugi::xml_node declaration = document.first_child();
  expect(declaration.type() == pugi::node_declaration &&
             attribute(declaration, "encoding") == "UTF-8",
         "the document declares UTF-8");

  const pugi::xml_node suites = document.child("testsuites");
  expect(!suites.empty() && document.document_element() == suites, "the root element is testsuites");
  check_schema(suites);
  std::vector<pugi::xml_node> suite_list;
  for (const pugi::xml_node suite : suites.children("testsuite")) suite_list.push_back(suite);
  expect(suite_list.size() == 1, "one testsuite");
  // The failure is already counted; front() below needs an element to return.
  if (suite_list.size() != 1) return 1;
  const pugi::xml_node suite = suite_list.front();
  if (!schema_only) {
    expect(attribute(suite, "name") == "harness_demo", "the suite is named after the program");
  }
  // Nineteen characters is a form such as 2026-03-07T09:05:04, with no fraction or zone. The size
  // is tested first, so that index 10 is not read from a shorter text.
  expect(attribute(suite, "timestamp").size() == 19 && attribute(suite, "timestamp")[10] == 'T',
         "the suite has an ISO 8601 timestamp");
  expect(is_seconds(attribute(suite, "time")), "the suite has a time");

  std::vector<pugi::xml_node> cases;
  std::size_t failed = 0;
  std::size_t errors = 0;
  std::size_t skipped = 0;
  for (const pugi::xml_node test : suite.children("testcase")) {
    cases.push_back(test);
    if (test.child("failure")) ++failed;
    if (test.child("error")) ++errors;
    if (test.child("skipped")) ++skipped;
    // A test that was stopped or never started has no time attribute, so a report of any run
    // cannot be held to the checks below.
    if (schema_only) continue;
    expect(attribute(test, "classname") == "harness_demo", "a test case has the suite's classname");
    expect(is_seconds(attribute(test, "time")), "a test case has a time");
  }
  for (const pugi::xml_node element : {suites, suite}) {
    expect(is_count(attribute(element, "tests"), cases.size()), "tests counts the test cases");
    expect(is_count(attribute(element, "failures"), failed), "failures counts the failures");
    expect(is_count(attribute(element, "errors"), errors), "errors counts the errors");
  }
  // Asked of the testsuite alone: the schema allows no skipped attribute on testsuites.
  expect(is_count(attribute(suite, "skipped"), skipped), "skipped counts the skipped");
  if (schema_only) return failures == 0 ? 0 : 1;
  expect(errors == 0, "no errors");

  // Sorted by name, not in the order of the command line. The checks below rely on these
  // positions: 0 fails, 1 is ignored, 2 has notes, 3 prints.
  const std::vector<std::string_view> names{"awkward_output_fails", "ignored_with_reason",
                                            "notes_on_a_passing_test", "passes_and_prints"};
  expect(cases.size() == names.size(), "one test case per selected test, no filtered-out one");
  if (cases.size() != names.size()) return 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    expect(attribute(cases[i], "name") == names[i], "test cases in registry order");
  }
  expect(attribute(cases[1].child("skipped"), "message") == "needs a network",
         "an ignored test is skipped with its reason");
  // first_child() would return a text node as well as an element, so printed output placed
  // directly in the test case would also be caught.
  expect(!cases[3].first_child(), "a passing test has no child elements");
  expect(!cases[2].first_child(), "a passing test shows no notes");

  const pugi::xml_node failure = cases[0].child("failure");
  expect(attribute(failure, "message") == awkward_message.substr(0, awkward_message.find('\n')),
         "the failure's message is the first line of what the check said");
  const std::string text = failure.child_value();
  expect(text.starts_with(awkward_output), "the failure text starts with the whole output");
  expect(text.contains(awkward_message), "the failure text holds the failure message");
  // Joining the two strings also checks that nothing stands between message and note and that
  // nothing follows the note.
  expect(text.ends_with(awkward_message + awkward_note), "the note follows the failure message");
  if (failures > 0) std::fprintf(stderr, "failure text:\n%s\n", text.c_str());
  return failures == 0 ? 0 : 1;
}
