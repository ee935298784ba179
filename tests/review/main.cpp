// The review test program's process entry: the command line, unchanged, and the registry go to
// the harness, which runs and reports the test cases and ends the process on a failure. --help
// adds the tool under test and where the scratch roots stay.
#include "harness/harness.hpp"
#include "help_epilogue.hpp"
#include "registry.hpp"
#include "support/os/system_info.hpp"
#include "tool_path.hpp"

int main(int argc, char** argv) {
  const harness::ProgramInfo program{
      .help_epilogue =
          review::help_epilogue(review::tool_executable_path(), review::temp_directory())};
  harness::run(argc, argv, review::registry, program);
  return 0;
}
