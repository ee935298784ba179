// The CommandLineToArgvW rules as a small state machine over the UTF-8 text, and the quoting that
// those rules (and the Microsoft C runtime's, which agree with them) read back: 2n backslashes
// before a quote are n backslashes and the quote delimits; 2n+1 are n backslashes and a literal
// quote; backslashes elsewhere are literal. Only ASCII bytes are special, so multi-byte characters
// pass through byte for byte.
#include "base/windows_command_line.hpp"

namespace base {

namespace {

bool is_command_line_blank(char c) { return c == ' ' || c == '\t'; }

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

Error unformable(std::string why) { return Error{"form a command line", std::move(why), 0}; }

}  // namespace

std::vector<std::string> split_windows_command_line(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  std::string program;
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    program = std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !is_command_line_blank(line[i])) program.push_back(line[i++]);
  }
  args.push_back(program);

  for (;;) {
    while (i < line.size() && is_command_line_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_command_line_blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++backslashes;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          arg.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        ++i;
        if (quoted && i < line.size() && line[i] == '"') {
          arg.push_back('"');
          ++i;
          quoted = false;
        } else {
          quoted = !quoted;
        }
      } else {
        arg.push_back(line[i++]);
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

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

std::expected<std::string, Error> windows_command_line(std::string_view program,
                                                       std::span<const std::string> arguments) {
  if (program.find('"') != std::string_view::npos) {
    return std::unexpected(unformable("the program path holds a quote"));
  }
  if (program.find('\0') != std::string_view::npos) {
    return std::unexpected(unformable("the program path holds a NUL"));
  }
  std::string line;
  line.reserve(program.size() + 2);
  line.push_back('"');
  line.append(program);
  line.push_back('"');
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) {
      return std::unexpected(unformable("an argument holds a NUL"));
    }
    line.push_back(' ');
    line += quote_windows_argument(argument);
  }
  return line;
}

}  // namespace base
