// The review fixture: the two files that every test case writes into its scratch root, in order.
#pragma once

#include <array>
#include <string_view>

namespace review {

struct ProjectFile {
  std::string_view path;  // relative to the scratch root, components separated by "/"
  std::string_view contents;
};

// One requirement, REQ-A-001 at stage impl, and one source file that tags it on line 1. Line
// feeds only, on every line including the last.
inline constexpr std::array<ProjectFile, 2> review_fixture{{
    {"mossgate.toml",
     "[scan]\n"
     "roots = [\"src\"]\n"
     "[[requirements]]\n"
     "id = \"REQ-A-001\"\n"
     "title = \"Authenticate the user\"\n"
     "required_stages = [\"impl\"]\n"},
    {"src/auth.rs",
     "// [impl->REQ-A-001]\n"
     "fn ok() {}\n"},
}};

}  // namespace review
