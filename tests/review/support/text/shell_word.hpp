// Quoting of one word for a POSIX shell, so that a command line can be pasted into sh, bash or
// zsh and runs the same program with the same arguments.
#pragma once

#include <string>
#include <string_view>

namespace review {

// The word as it is when it holds only characters that no shell treats specially; in single
// quotes when it holds none that a console would act on (a single quote becomes '\''); otherwise
// in $'...' quotes (POSIX.1-2024, bash, zsh, ksh), where control characters, DEL, the C1 controls
// and bytes that are not UTF-8 are written as three octal digits (\033), a line feed as \n and a
// tab as \t. An empty word is ''.
std::string posix_shell_word(std::string_view word);

}  // namespace review
