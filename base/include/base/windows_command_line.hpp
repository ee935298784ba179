// The arguments of a Windows command line, split by the rules of CommandLineToArgvW. A pure text
// function, built and tested on every platform: the Windows programs of this project read their
// arguments with it instead of CommandLineToArgvW, whose shell32.dll (and the user32, gdi32 and
// ole32 that it loads) nearly doubles the cost of each program start under Wine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// The program name first: up to the next quote when the line starts with one, else up to the
// first blank or tab, with no escapes. Then the arguments:
// - blanks and tabs outside quotes separate arguments;
// - 2n backslashes and a quote: n backslashes, and the quote opens or closes a quoted part;
// - 2n+1 backslashes and a quote: n backslashes and a literal quote;
// - backslashes not followed by a quote are literal;
// - inside a quoted part, two quotes are a literal quote, and the quoted part ends there.
// Only ASCII bytes are special, so UTF-8 text passes through whole. An empty line gives one empty
// program name (CommandLineToArgvW gives the running program's path there instead).
std::vector<std::string> split_windows_command_line(std::string_view line);

// Windows only: this process's arguments in UTF-8, its UTF-16 command line split as above, with
// its own path as the name where the command line is empty.
std::vector<std::string> this_process_arguments();

}  // namespace base
