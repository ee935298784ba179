// A stand-in for mossgate whose behaviour the end-to-end tests set through the environment, which
// it inherits from the review program:
//   MG_FAKE_TOOL_STDOUT  a file whose bytes it writes to standard output, unchanged
//   MG_FAKE_TOOL_STDERR  a file whose bytes it writes to standard error, unchanged
//   MG_FAKE_TOOL_EXIT    its exit code (default 0)
//   MG_FAKE_TOOL_ARGS    a file into which it writes its arguments, one per line
// Its arguments change nothing else.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "binary_stdio.hpp"

namespace {

bool copy_file_to(const char* variable, std::FILE* stream) {
  const char* path = std::getenv(variable);
  if (path == nullptr) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> buffer(64 * 1024);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (std::fwrite(buffer.data(), 1, got, stream) != got) return false;
  }
  return std::fflush(stream) == 0;
}

bool record_arguments(int argc, char** argv) {
  const char* path = std::getenv("MG_FAKE_TOOL_ARGS");
  if (path == nullptr) return true;
  std::ofstream out(path, std::ios::binary);
  for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (!record_arguments(argc, argv)) return 124;
  review::e2e::binary_stdio();
  if (!copy_file_to("MG_FAKE_TOOL_STDERR", stderr)) return 125;
  if (!copy_file_to("MG_FAKE_TOOL_STDOUT", stdout)) return 126;
  const char* code = std::getenv("MG_FAKE_TOOL_EXIT");
  return code != nullptr ? static_cast<int>(std::stoll(code)) : 0;
}
