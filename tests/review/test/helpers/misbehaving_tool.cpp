// A tool that misbehaves in the ways a real one might, for the robustness tests of run_tool:
//   tagged ID OUT ERR        "run ID\n" then OUT pattern bytes (seed ID) on standard output, and
//                            "run ID\n" then ERR pattern bytes (seed ID + 1) on standard error,
//                            the two interleaved in blocks of uneven size
//   killed OUT               writes OUT pattern bytes to standard output, then is killed
//   close-stdout OUT ERR     writes OUT pattern bytes, closes standard output, then writes ERR
//                            pattern bytes to standard error
//   flood OUT ERR            like tagged without the header, for sizes of hundreds of megabytes
//   orphan MS MARKER         writes "parent\n", leaves a copy of itself in "linger MS MARKER"
//                            holding its standard output and error, and exits once that copy
//                            runs (the copy's MARKER.pid exists)
//   linger MS MARKER         writes its process id to MARKER.pid, sleeps MS milliseconds, creates
//                            MARKER, writes "grandchild\n" to standard output and
//                            "grandchild err\n" to standard error, exits
//   linger-stubborn MS MARKER  like linger, but ignores SIGTERM
//   stubborn                 ignores SIGTERM, writes "stubborn\n", then waits ten minutes
//   hang-with-child MS MARKER  like orphan, but then waits ten minutes itself
//   detach CHILD MS MARKER   writes "parent\n" and exits once a copy of itself that it leaves in
//                            "CHILD MS MARKER" (linger or linger-stubborn), whose standard
//                            streams are the null device, runs
//   close-and-run MS MARKER  closes its standard output and error, leaves a copy of itself in
//                            "linger MS MARKER" on the null device, then waits ten minutes
// Where it leaves a copy behind it goes on only once the copy runs, so that a test can wait for
// the copy's end through its MARKER.pid; a copy that never writes it ends the tool with 122.
// Seeds are taken modulo 251. It exits 0 unless a write fails (120) or the mode is unknown (100).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "child_process.hpp"
#include "helpers/helper_platform.hpp"
#include "helpers/misbehaving_platform.hpp"
#include "helpers/pattern_block.hpp"

namespace {

void put(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    std::exit(120);
  }
}

// Writes the pattern for one stream a piece at a time, from where it last stopped.
class PatternWriter {
 public:
  PatternWriter(std::FILE* stream, std::size_t total, unsigned seed)
      : stream_(stream), remaining_(total), block_(review::test::pattern_block(seed % 251)) {}

  bool done() const { return remaining_ == 0; }

  void write(std::size_t at_most) {
    while (at_most > 0 && remaining_ > 0) {
      const std::size_t offset = written_ % block_.size();
      const std::size_t size = std::min({at_most, remaining_, block_.size() - offset});
      put(stream_, block_.substr(offset, size));
      written_ += size;
      remaining_ -= size;
      at_most -= size;
    }
  }

  void write_all() { write(remaining_); }

 private:
  std::FILE* stream_;
  std::size_t remaining_;
  std::size_t written_ = 0;
  std::string_view block_;
};

// Both streams in alternating blocks whose sizes vary, so that the reader sees both busy at once.
void interleave(PatternWriter& out, PatternWriter& err) {
  std::size_t step = 1;
  while (!out.done() || !err.done()) {
    out.write(1 + step * 4099 % 70000);
    err.write(1 + step * 7919 % 30000);
    ++step;
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

int tagged(unsigned id, std::size_t out_size, std::size_t err_size) {
  const std::string header = "run " + std::to_string(id) + "\n";
  put(stdout, header);
  put(stderr, header);
  PatternWriter out(stdout, out_size, id);
  PatternWriter err(stderr, err_size, id + 1);
  interleave(out, err);
  return 0;
}

// What the background copy's standard streams are: this process's own (so that it holds the same
// pipes), or the null device, with nothing of this process's own reaching it.
enum class Streams { inherited, null_device };

// Starts this same program with `arguments` in the background and leaves it running. False when
// it could not start.
bool start_background_copy(const std::string& self, const std::vector<std::string>& arguments,
                           Streams streams) {
  testkit::ChildRequest request;
  request.program = self;
  request.args = arguments;
  const testkit::Stream each =
      streams == Streams::inherited ? testkit::Stream::inherited : testkit::Stream::null_device;
  request.stdin_stream = request.stdout_stream = request.stderr_stream = each;
  std::expected<testkit::Child, base::Error> child = testkit::start_child(request);
  if (!child) return false;
  child->detach();
  return true;
}

std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Where the background copy with `marker` writes its process id.
std::filesystem::path pid_file(const std::string& marker) {
  std::filesystem::path file = utf8_path(marker);
  file += ".pid";
  return file;
}

// Writes this process's id to `file` whole: beside it, then renamed, so that whoever sees the file
// reads all of it.
void write_pid_file(const std::filesystem::path& file) {
  std::filesystem::path partial = file;
  partial += ".partial";
  std::ofstream(partial) << review::test::process_id();
  std::filesystem::rename(partial, file);
}

// Waits for the background copy with `marker` to run: for its process id. False when it has not
// written it in minutes, which only a copy that died before it could does.
bool copy_runs(const std::string& marker) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!std::filesystem::exists(pid_file(marker))) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Starts the copy and waits until it runs: 0, or the tool's exit code when that fails.
int start_running_copy(const std::string& self, const std::vector<std::string>& arguments,
                       Streams streams) {
  if (!start_background_copy(self, arguments, streams)) return 121;
  return copy_runs(arguments.back()) ? 0 : 122;
}

}  // namespace

int main(int argc, char** argv) {
  review::test::binary_stdio();
  const std::vector<std::string> args = review::test::utf8_arguments(argc, argv);
  if (args.size() < 2) return 100;
  const std::string& mode = args[1];
  if (mode == "tagged" && args.size() == 5) {
    return tagged(static_cast<unsigned>(std::stoul(args[2])), std::stoull(args[3]),
                  std::stoull(args[4]));
  }
  if (mode == "killed" && args.size() == 3) {
    PatternWriter(stdout, std::stoull(args[2]), 1).write_all();
    std::fflush(stdout);
    review::test::end_abruptly();
  }
  if (mode == "close-stdout" && args.size() == 4) {
    PatternWriter(stdout, std::stoull(args[2]), 1).write_all();
    if (std::fclose(stdout) != 0) return 120;
    // Let the runner meet the end of standard output well before standard error's.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PatternWriter(stderr, std::stoull(args[3]), 2).write_all();
    return std::fflush(stderr) == 0 ? 0 : 120;
  }
  if (mode == "flood" && args.size() == 4) {
    PatternWriter out(stdout, std::stoull(args[2]), 1);
    PatternWriter err(stderr, std::stoull(args[3]), 2);
    interleave(out, err);
    return 0;
  }
  if (mode == "orphan" && args.size() == 4) {
    put(stdout, "parent\n");
    std::fflush(stdout);
    return start_running_copy(args[0], {"linger", args[2], args[3]}, Streams::inherited);
  }
  if (mode == "stubborn") {
    std::signal(SIGTERM, SIG_IGN);
    put(stdout, "stubborn\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  if (mode == "hang-with-child" && args.size() == 4) {
    put(stdout, "parent\n");
    std::fflush(stdout);
    if (const int failed = start_running_copy(args[0], {"linger", args[2], args[3]},
                                              Streams::inherited)) {
      return failed;
    }
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  if (mode == "detach" && args.size() == 5 &&
      (args[2] == "linger" || args[2] == "linger-stubborn")) {
    put(stdout, "parent\n");
    std::fflush(stdout);
    return start_running_copy(args[0], {args[2], args[3], args[4]}, Streams::null_device);
  }
  if (mode == "close-and-run" && args.size() == 4) {
    if (std::fclose(stdout) != 0 || std::fclose(stderr) != 0) return 120;
    if (const int failed = start_running_copy(args[0], {"linger", args[2], args[3]},
                                              Streams::null_device)) {
      return failed;
    }
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  if (mode == "linger-stubborn") std::signal(SIGTERM, SIG_IGN);
  if ((mode == "linger" || mode == "linger-stubborn") && args.size() == 4) {
    write_pid_file(pid_file(args[3]));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(args[2])));
    // First, so that it is made also where nothing reads the pipes any more and a write ends this
    // process (SIGPIPE).
    std::ofstream(utf8_path(args[3])) << "done";
    put(stdout, "grandchild\n");
    put(stderr, "grandchild err\n");
    std::fflush(stdout);
    std::fflush(stderr);
    return 0;
  }
  return 100;
}
