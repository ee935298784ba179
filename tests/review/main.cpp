// The review test program's process entry: the command line, unchanged, and the registry go to
// the harness, which runs and reports the test cases and ends the process on a failure.
#include "harness/harness.hpp"
#include "registry.hpp"

int main(int argc, char** argv) {
  harness::run(argc, argv, review::registry);
  return 0;
}
