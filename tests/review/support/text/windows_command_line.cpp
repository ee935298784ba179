// Quoting by the rules of the Microsoft C runtime: 2n backslashes before a quote are n backslashes
// and the quote delimits; 2n+1 are n backslashes and a literal quote; backslashes elsewhere are
// literal. Only ASCII bytes are special, so UTF-8 text passes through byte for byte.
#include "support/text/windows_command_line.hpp"

namespace review {

namespace {

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
  if (!needs_quotes(argument)) return std::string(argument);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Escape the backslashes and then the quote itself.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    quoted.push_back(c);
    backslashes = 0;
  }
  // Trailing backslashes come before the closing quote, so they are doubled.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::expected<std::string, std::string> windows_command_line(
    std::string_view program, std::span<const std::string> arguments) {
  if (program.find('"') != std::string_view::npos) {
    return std::unexpected("the program path holds a quote");
  }
  if (program.find('\0') != std::string_view::npos) {
    return std::unexpected("the program path holds a NUL");
  }
  std::string line;
  line.reserve(program.size() + 2);
  line.push_back('"');
  line.append(program);
  line.push_back('"');
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) {
      return std::unexpected("an argument holds a NUL");
    }
    line.push_back(' ');
    line += quote_windows_argument(argument);
  }
  return line;
}

}  // namespace review
