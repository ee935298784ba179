// The CommandLineToArgvW rules as a small state machine over the UTF-8 text (only ASCII bytes are
// special, so multi-byte characters pass through).
#include "base/windows_command_line.hpp"

namespace base {

namespace {

bool is_command_line_blank(char c) { return c == ' ' || c == '\t'; }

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

}  // namespace base
