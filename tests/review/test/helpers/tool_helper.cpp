// A small tool for the run_tool tests: each mode does one thing that a test then checks.
//   exit CODE              ends with CODE
//   write OUT ERR          writes ERR pattern bytes to standard error, then OUT to standard output
//   stdin                  reads standard input to its end and tells what it got
//   args ARG...            writes each argument followed by a NUL byte
//   cwd                    writes the working directory
//   env NAME               writes the value of the environment variable NAME
//   wait-for FILE SECONDS  waits until FILE exists (exit 0) or SECONDS have passed (exit 1)
//   signal                 raises SIGTERM
//   hang OUT ERR           writes the text OUT to standard output and ERR to standard error, then
//                          waits ten minutes (exit 0): a tool that hangs after printing
//   quiet-hang             closes standard output and error, then waits ten minutes (exit 0)
//   fds                    writes the numbers of its open descriptors, one per line (POSIX)
//   handle VALUE NAME      writes "open" when the handle VALUE is open and names a file called
//                          NAME, else "not open" (Windows)
//   job                    writes whether it runs in a job object: "in a job" or "in no job"
//                          (Windows)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "helpers/helper_platform.hpp"
#include "helpers/pattern.hpp"

namespace {

void put(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    std::exit(120);
  }
}

void put_pattern(std::FILE* stream, std::size_t count, unsigned seed) {
  std::string block;
  std::size_t done = 0;
  while (done < count) {
    const std::size_t size = std::min<std::size_t>(count - done, 1 << 16);
    block.resize(size);
    for (std::size_t i = 0; i < size; ++i) block[i] = review::test::pattern_byte(done + i, seed);
    put(stream, block);
    done += size;
  }
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  review::test::binary_stdio();
  const std::vector<std::string> args = review::test::utf8_arguments(argc, argv);
  if (args.size() < 2) return 100;
  const std::string& mode = args[1];
  if (mode == "exit" && args.size() == 3) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(std::stoll(args[2])));
  }
  if (mode == "write" && args.size() == 4) {
    put_pattern(stderr, std::stoull(args[3]), 2);
    put_pattern(stdout, std::stoull(args[2]), 1);
    return 0;
  }
  if (mode == "stdin") {
    std::size_t count = 0;
    while (std::fgetc(stdin) != EOF) ++count;
    put(stdout, std::ferror(stdin) ? "read error" : "end of file after " + std::to_string(count));
    return 0;
  }
  if (mode == "args") {
    for (std::size_t i = 2; i < args.size(); ++i) {
      put(stdout, args[i]);
      put(stdout, std::string_view("\0", 1));
    }
    return 0;
  }
  if (mode == "cwd") {
    const std::u8string cwd = std::filesystem::current_path().u8string();
    put(stdout, std::string(cwd.begin(), cwd.end()));
    return 0;
  }
  if (mode == "env" && args.size() == 3) {
    const char* value = std::getenv(args[2].c_str());
    if (value == nullptr) return 1;
    put(stdout, value);
    return 0;
  }
  if (mode == "wait-for" && args.size() == 4) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoll(args[3]));
    const std::filesystem::path file = std::filesystem::path(std::u8string(args[2].begin(), args[2].end()));
    while (!std::filesystem::exists(file)) {
      if (std::chrono::steady_clock::now() > give_up) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  if (mode == "fds") {
    put(stdout, review::test::open_descriptors());
    return 0;
  }
  if (mode == "handle" && args.size() == 4) {
    put(stdout, review::test::handle_names_file(std::stoull(args[2]), args[3]) ? "open" : "not open");
    return 0;
  }
  if (mode == "job") {
    put(stdout, review::test::in_job() ? "in a job" : "in no job");
    return 0;
  }
  if (mode == "hang" && args.size() == 4) {
    put(stdout, args[2]);
    put(stderr, args[3]);
    std::fflush(stdout);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  if (mode == "quiet-hang") {
    std::fclose(stdout);
    std::fclose(stderr);
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  if (mode == "signal") {
    std::raise(SIGTERM);
    return 99;
  }
  return 100;
}
