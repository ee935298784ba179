// The review test program's process entry: the command line, unchanged, and the registry go to
// the harness, which runs and reports the test cases and ends the process on a failure. --help
// adds the tool under test and where the scratch roots stay; the reports name the tool, and a
// MOSSGATE_EXECUTABLE that names another one refuses the run before any test runs.
#include "base/environment.hpp"
#include "harness/harness.hpp"
#include "help_epilogue.hpp"
#include "registry.hpp"
#include "support/os/system_info.hpp"
#include "tool_path.hpp"
#include "tool_under_test.hpp"

int main(int argc, char** argv) {
  const auto tool = review::tool_executable_path();
  harness::ProgramInfo program{
      .help_epilogue = review::help_epilogue(tool, review::temp_directory())};
  // A tool that cannot be found (a Bazel build run outside Bazel) is no tool to name or compare:
  // each test case says why when it needs the tool.
  if (tool) {
    program.properties.push_back(review::tool_property(*tool));
    program.refusal = review::other_tool_refusal(
        *tool, base::environment_variable(std::string(review::tool_variable).c_str()));
  }
  harness::run(argc, argv, review::registry, program);
  return 0;
}
