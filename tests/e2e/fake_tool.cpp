// A stand-in for mossgate whose behaviour the end-to-end tests set through the environment, which
// it inherits from the review program:
//   MG_FAKE_TOOL_STDOUT  a file whose bytes it writes to standard output, unchanged
//   MG_FAKE_TOOL_STDERR  a file whose bytes it writes to standard error, unchanged
//   MG_FAKE_TOOL_EXIT    its exit code (default 0)
//   MG_FAKE_TOOL_ARGS    a file into which it writes its arguments, one per line
//   MG_FAKE_TOOL_FDS     a file into which it writes the numbers of its open descriptors, one per
//                        line (where /proc/self/fd lists them)
//   MG_FAKE_TOOL_STARTED a directory in which it creates a file named after its process id as it
//                        starts
//   MG_FAKE_TOOL_WAIT_MS milliseconds it waits after its output before it ends
//   MG_FAKE_TOOL_WAIT_FOR a path: after its output it waits until something exists there (ten
//                        minutes at most), so that a test holds it at a point of its choosing
//   MG_FAKE_TOOL_HANG_WITHOUT  an argument: a run whose arguments lack it waits ten minutes
//                        after its output (a tool that hangs in one of its modes)
// A variable set to the empty text counts as not set. Its arguments change nothing else.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "binary_stdio.hpp"

namespace {

// The value of an environment variable, none when it is not set or empty.
const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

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

bool record_descriptors() {
  const char* path = setting("MG_FAKE_TOOL_FDS");
  if (path == nullptr) return true;
  std::error_code error;
  std::vector<int> numbers;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    numbers.push_back(std::stoi(it->path().filename().string()));
  }
  if (error) return false;
  std::ranges::sort(numbers);
  // One of them was the listing's own, closed again by now, and so left out.
  std::string lines;
  for (const int number : numbers) {
    if (std::filesystem::exists("/proc/self/fd/" + std::to_string(number), error)) {
      lines += std::to_string(number) + "\n";
    }
  }
  std::ofstream out(path, std::ios::binary);
  return static_cast<bool>(out << lines << std::flush);
}

bool record_start() {
  const char* dir = setting("MG_FAKE_TOOL_STARTED");
  if (dir == nullptr) return true;
  return static_cast<bool>(std::ofstream(std::filesystem::path(dir) / std::to_string(review::e2e::process_id())));
}

}  // namespace

int main(int argc, char** argv) {
  if (!record_start()) return 123;
  if (!record_arguments(argc, argv)) return 124;
  if (!record_descriptors()) return 122;
  review::e2e::binary_stdio();
  if (!copy_file_to("MG_FAKE_TOOL_STDERR", stderr)) return 125;
  if (!copy_file_to("MG_FAKE_TOOL_STDOUT", stdout)) return 126;
  if (const char* wait = setting("MG_FAKE_TOOL_WAIT_MS"); wait != nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(wait)));
  }
  if (const char* awaited = setting("MG_FAKE_TOOL_WAIT_FOR"); awaited != nullptr) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!std::filesystem::exists(awaited) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (const char* needed = setting("MG_FAKE_TOOL_HANG_WITHOUT"); needed != nullptr) {
    if (std::find(argv + 1, argv + argc, std::string_view(needed)) == argv + argc) {
      std::this_thread::sleep_for(std::chrono::minutes(10));
    }
  }
  const char* code = std::getenv("MG_FAKE_TOOL_EXIT");
  return code != nullptr ? static_cast<int>(std::stoll(code)) : 0;
}
