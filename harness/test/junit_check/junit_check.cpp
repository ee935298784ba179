// Reads a JUnit report that the demo program wrote and checks it with a real XML parser
// (pugixml): the document is well-formed UTF-8 XML in the usual testsuites/testsuite/testcase
// form, its counts agree with its test cases, and the awkward output of the demo's failing test
// arrives whole, with what XML cannot hold as visible escapes. A native program, so that it also
// checks the reports that the Windows build writes under Wine.
//
//   junit_check FILE
//
// FILE is the report of: harness_demo --junit FILE --exact ignored_with_reason passes_and_prints
//                        awkward_output_fails notes_on_a_passing_test
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

int failures = 0;

void expect(bool condition, std::string_view what) {
  if (condition) return;
  ++failures;
  std::fprintf(stderr, "junit_check: %.*s\n", static_cast<int>(what.size()), what.data());
}

std::string_view attribute(const pugi::xml_node& node, const char* name) {
  return node.attribute(name).as_string();
}

bool is_count(std::string_view text, std::size_t value) { return text == std::to_string(value); }

bool is_seconds(std::string_view text) {
  if (text.empty()) return false;
  char* end = nullptr;
  const std::string copy(text);
  const double seconds = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && seconds >= 0.0;
}

const std::string awkward_output =
    "tab\there, quotes \" and ', ampersand & <tag> ]]> end\n"
    "controls: \\x01\\x07\\x1b[31mred\\x1b[0m \\x7f cr\r\n"
    "bad utf-8: \\xff\\xfe \\xc3( \\xed\\xa0\\x80 nonchar \\xef\\xbf\\xbe ok: \xc3\xa9\n"
    "test awkward_output_fails failed at harness";
const std::string awkward_message = "message with \"quotes\" <and> & \\x1b escape ]]>\n";
const std::string awkward_note = "--- note <&>\" ---\nnote text ]]> \\x1b[2J\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: junit_check FILE\n");
    return 2;
  }
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_file(argv[1], pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) {
    std::fprintf(stderr, "junit_check: %s is not well-formed XML: %s at offset %td\n", argv[1],
                 parsed.description(), parsed.offset);
    return 1;
  }
  const pugi::xml_node declaration = document.first_child();
  expect(declaration.type() == pugi::node_declaration &&
             attribute(declaration, "encoding") == "UTF-8",
         "the document declares UTF-8");

  const pugi::xml_node suites = document.child("testsuites");
  expect(!suites.empty(), "the root element is testsuites");
  std::vector<pugi::xml_node> suite_list;
  for (const pugi::xml_node suite : suites.children("testsuite")) suite_list.push_back(suite);
  expect(suite_list.size() == 1, "one testsuite");
  if (suite_list.size() != 1) return 1;
  const pugi::xml_node suite = suite_list.front();
  expect(attribute(suite, "name") == "harness_demo", "the suite is named after the program");
  expect(attribute(suite, "timestamp").size() == 19 && attribute(suite, "timestamp")[10] == 'T',
         "the suite has an ISO 8601 timestamp");
  expect(is_seconds(attribute(suite, "time")), "the suite has a time");

  std::vector<pugi::xml_node> cases;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  for (const pugi::xml_node test : suite.children("testcase")) {
    cases.push_back(test);
    if (test.child("failure")) ++failed;
    if (test.child("skipped")) ++skipped;
    expect(attribute(test, "classname") == "harness_demo", "a test case has the suite's classname");
    expect(is_seconds(attribute(test, "time")), "a test case has a time");
    expect(std::string_view(attribute(test, "file")).ends_with("demo_main.cpp"),
           "a test case names its file");
    expect(test.attribute("line").as_uint() > 0, "a test case names its line");
  }
  for (const pugi::xml_node element : {suites, suite}) {
    expect(is_count(attribute(element, "tests"), cases.size()), "tests counts the test cases");
    expect(is_count(attribute(element, "failures"), failed), "failures counts the failures");
    expect(is_count(attribute(element, "skipped"), skipped), "skipped counts the skipped");
    expect(attribute(element, "errors") == "0", "no errors");
  }

  const std::vector<std::string_view> names{"ignored_with_reason", "passes_and_prints",
                                            "awkward_output_fails", "notes_on_a_passing_test"};
  expect(cases.size() == names.size(), "one test case per selected test, no filtered-out one");
  if (cases.size() != names.size()) return 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    expect(attribute(cases[i], "name") == names[i], "test cases in registry order");
  }
  expect(attribute(cases[0].child("skipped"), "message") == "needs a network",
         "an ignored test is skipped with its reason");
  expect(!cases[1].first_child(), "a passing test has no child elements");
  expect(!cases[3].first_child(), "a passing test shows no notes");

  const pugi::xml_node failure = cases[2].child("failure");
  const std::string_view message = attribute(failure, "message");
  expect(message.starts_with("test awkward_output_fails failed at harness") &&
             message.ends_with(":") && !message.contains('\n'),
         "the failure's message is the first line of the failure message");
  const std::string text = failure.child_value();
  expect(text.starts_with(awkward_output), "the failure text starts with the whole output");
  expect(text.contains(awkward_message), "the failure text holds the failure message");
  expect(text.ends_with(awkward_message + awkward_note), "the note follows the failure message");
  if (failures > 0) std::fprintf(stderr, "failure text:\n%s\n", text.c_str());
  return failures == 0 ? 0 : 1;
}
