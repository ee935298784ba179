// POSIX: streams are binary and arguments are bytes already.
#include "helpers/helper_platform.hpp"

namespace review::test {

void binary_stdio() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace review::test
