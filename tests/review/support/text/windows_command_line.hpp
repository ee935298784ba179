// The single command line that a Windows child receives, quoted so that the usual parsing of
// the C runtime and of CommandLineToArgvW gives back the program path and every argument unchanged.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace review {

// One argument after the program: unchanged when it has no blank, tab, line end or quote and is
// not empty; otherwise in quotes, with backslashes doubled where a quote follows them.
std::string quote_windows_argument(std::string_view argument);

// The program path in quotes (it is read up to the next quote, backslashes as they are), then
// each argument, separated by one blank. Fails for text that no command line can carry: a quote
// in the program path, or a NUL anywhere.
std::expected<std::string, std::string> windows_command_line(std::string_view program,
                                                             std::span<const std::string> arguments);

}  // namespace review
