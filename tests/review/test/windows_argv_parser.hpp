// A parser of Windows command lines by the rules of CommandLineToArgvW, written independently of
// the quoting code so that each checks the other on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace review::test {

// The program name first: up to the next quote when the line starts with one, else up to the
// first blank or tab, with no escapes. Then the arguments:
// - blanks and tabs outside quotes separate arguments;
// - 2n backslashes and a quote: n backslashes, and the quote opens or closes a quoted part;
// - 2n+1 backslashes and a quote: n backslashes and a literal quote;
// - backslashes not followed by a quote are literal;
// - inside a quoted part, a quote right after the closing quote is a literal quote.
std::vector<std::string> parse_windows_command_line(std::string_view line);

}  // namespace review::test
