// The usage text that --help prints.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harness::internal {

// The program's path, every option with what it does, the selection rules, the settings and
// the default worker count on this machine; then the program's own epilogue, if it has one.
std::string usage_text(std::string_view program, unsigned processors,
                       std::string_view epilogue = {});

}  // namespace harness::internal
