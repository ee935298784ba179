// Windows command lines both ways: the arguments of one, split by the rules of CommandLineToArgvW,
// and one formed from a program and its arguments so that those rules give them back unchanged.
// Pure text functions, built and tested on every platform: the Windows programs of this project
// read their arguments with the splitter instead of CommandLineToArgvW, whose shell32.dll (and the
// user32, gdi32 and ole32 that it loads) nearly doubles the cost of each program start under Wine,
// and every process they start gets its command line from the quoter.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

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

// One argument after the program: unchanged when it has no blank, tab, line end or quote and is
// not empty; otherwise in quotes, with backslashes doubled where a quote follows them.
std::string quote_windows_argument(std::string_view argument);

// The program path in quotes (it is read up to the next quote, backslashes as they are), then
// each argument, separated by one blank. Fails for text that no command line can carry: a quote
// in the program path, or a NUL anywhere; the error's description says which.
std::expected<std::string, Error> windows_command_line(std::string_view program,
                                                       std::span<const std::string> arguments);

// Windows only: this process's arguments in UTF-8, its UTF-16 command line split as above, with
// its own path as the name where the command line is empty.
std::vector<std::string> this_process_arguments();

}  // namespace base
