// The review fixture's two files as texts, the same as golden/fixture holds, for the tests that
// build the fixture in a directory of their own or parse its configuration directly.
#pragma once

#include <string_view>

namespace mossgate::test {

inline constexpr std::string_view fixture_config =
    "[scan]\nroots = [\"src\"]\n[[requirements]]\nid = \"REQ-A-001\"\n"
    "title = \"Authenticate the user\"\nrequired_stages = [\"impl\"]\n";
inline constexpr std::string_view fixture_source = "// [impl->REQ-A-001]\nfn ok() {}\n";

}  // namespace mossgate::test
