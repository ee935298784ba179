// Where the test helper program is; the build compiles its path in.
#pragma once

#include <filesystem>

#include "support/path_text.hpp"

namespace review::test {

inline std::filesystem::path helper_program() { return path_from_utf8(MG_TOOL_HELPER_PATH); }

}  // namespace review::test
