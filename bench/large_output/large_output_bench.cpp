// The review program on large outputs: each test case run whole, in a fresh process, against a
// tool that prints a file of the chosen size (256 MiB unless told), beside that same tool's output
// through a pipe into `wc -l` (read and scanned once) in the same round. Prints the medians of
// both, their ratio, and the program's peak resident set against the size of the output.
//
//   large_output_bench [--mib N] [--runs N] [--dir DIRECTORY] [--program PATH] [--case NAME]...
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_process.hpp"

extern char** environ;

namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "large_output_bench: %s\n", message.c_str());
  std::exit(2);
}

// The four fragments that the text test looks for: the first three at the head of the output,
// the last at its end, so that every search runs over the whole text.
constexpr std::string_view text_head =
    "Tag placement review\n\nREQ-A-001 \xE2\x80\x94 Authenticate the user\n  impl  src/auth.rs:1\n\n";
constexpr std::string_view text_tail = "\nHow to report back\n";
// The same inside the JSON report's agentPrompt, escaped as a JSON writer escapes them.
constexpr std::string_view json_head =
    "{\"schemaVersion\":1,\"findings\":[],\"agentPrompt\":\"Tag placement review\\n\\nREQ-A-001 "
    "\\u2014 Authenticate the user\\n  impl  src/auth.rs:1\\n\\n";
constexpr std::string_view json_tail = "\\nHow to report back\\n\"}\n";

// Line `i` of the filler between head and tail, appended to `out`.
void ascii_line(std::string& out, std::size_t i) {
  char line[128];
  const int n = std::snprintf(line, sizeof line,
                              "REQ-B-%06zu  impl  src/billing/invoice_%06zu.rs:%zu  tagged, not yet "
                              "reviewed\n",
                              i, i % 1000, i % 97 + 1);
  out.append(line, static_cast<std::size_t>(n));
}

void utf8_line(std::string& out, std::size_t i) {
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "REQ-B-%06zu \xE2\x80\x94 \xC3\x9C" "berpr\xC3\xBC" "fung f\xC3\xBCr "
                              "Kunden \xE2\x9C\x93 \xE8\xAB\x8B\xE6\xB1\x82\xE6\x9B\xB8 \xF0\x9F\x93\x84\n",
                              i);
  out.append(line, static_cast<std::size_t>(n));
}

// Bytes that are ill-formed wherever they stand (continuation bytes without a lead, C0, C1, F5 to
// FF): each becomes one U+FFFD of three bytes.
void invalid_line(std::string& out, std::size_t i) {
  for (std::size_t k = 0; k < 63; ++k) {
    const std::size_t pick = (i + k) % 77;
    out += static_cast<char>(pick < 66 ? 0x80 + pick : 0xF5 + (pick - 66));
  }
  out += '\n';
}

// A line of the prompt as the JSON report carries it: a quote and the dash escaped, the line
// feed as \n.
void json_line(std::string& out, std::size_t i) {
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "REQ-B-%06zu \\u2014 \\\"invoice_%06zu\\\"  impl  src/billing.rs:%zu  "
                              "tagged, not yet reviewed\\n",
                              i, i % 1000, i % 97 + 1);
  out.append(line, static_cast<std::size_t>(n));
}

struct Case {
  std::string_view name;
  std::string_view label;
  std::string_view test;  // the test case of the program that reads this output
  std::string_view head;
  void (*line)(std::string&, std::size_t);
  std::string_view tail;
};

constexpr std::string_view text_test = "review_prints_prompt_and_exits_zero";
constexpr std::string_view json_test =
    "review_json_carries_schema_version_findings_and_agent_prompt";

constexpr std::array<Case, 4> cases = {{
    {"ascii", "text test, ASCII lines", text_test, text_head, ascii_line, text_tail},
    {"utf8", "text test, multi-byte UTF-8", text_test, text_head, utf8_line, text_tail},
    {"invalid", "text test, invalid bytes (each becomes U+FFFD)", text_test, text_head,
     invalid_line, text_tail},
    {"json", "JSON test, the prompt one big string", json_test, json_head, json_line, json_tail},
}};

// Writes the case's output of about `bytes` bytes (whole lines) a mebibyte at a time, so that
// this driver stays small: the kernel counts the resident set of the process that starts a child
// into the child's peak.
void write_output(const Case& c, std::size_t bytes, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk(c.head);
  std::size_t written = 0;
  for (std::size_t i = 0; written + chunk.size() + c.tail.size() < bytes; ++i) {
    c.line(chunk, i);
    if (chunk.size() >= mebibyte) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
      chunk.clear();
    }
  }
  chunk += c.tail;
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  if (!out.flush()) die("cannot write '" + path + "'");
}

// Runs `args` with MG_BENCH_OUTPUT naming the output file, its standard output and error on the
// null device.
bench::ProcessSample run(const std::vector<std::string>& args, const std::string& output) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("MG_BENCH_OUTPUT=")) env.emplace_back(*e);
  }
  env.push_back("MG_BENCH_OUTPUT=" + output);
  auto sample = bench::time_process(args, std::move(env), true);
  if (!sample) die(sample.error());
  return *sample;
}

void usage_and_exit(int status) {
  std::fprintf(status == 0 ? stdout : stderr,
               "usage: large_output_bench [--mib N] [--runs N] [--dir DIRECTORY] [--program PATH] "
               "[--case ascii|utf8|invalid|json]...\n"
               "  Runs the review program's test case on an output of N MiB (default 256), and\n"
               "  the same tool piped into wc -l, N rounds each (default 3), alternated, and prints\n"
               "  their medians, the ratio, and the program's peak resident set against the output.\n"
               "  DIRECTORY holds one output file at a time (default: below the system temporary\n"
               "  directory); each is removed after its case. PATH: another build of the review\n"
               "  program whose tool is this one's large_output_tool (another commit's\n"
               "  large_output_review), measured instead of this build's.\n");
  std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::size_t mib = 256;
  int runs = 3;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "large_output_bench";
  std::vector<const Case*> chosen;
  std::string review = MG_BENCH_REVIEW;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--help" || args[i] == "-h") usage_and_exit(0);
    if (args[i] == "--mib" && has_value) {
      mib = std::strtoull(argv[++i + 1], nullptr, 10);
      if (mib < 1) die("--mib needs a positive size");
    } else if (args[i] == "--runs" && has_value) {
      runs = std::atoi(argv[++i + 1]);
      if (runs < 1) die("--runs needs a positive count");
    } else if (args[i] == "--dir" && has_value) {
      dir = argv[++i + 1];
    } else if (args[i] == "--program" && has_value) {
      review = argv[++i + 1];
    } else if (args[i] == "--case" && has_value) {
      const std::string_view name = args[++i];
      const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; });
      if (it == cases.end()) die("unknown case '" + std::string(name) + "'");
      chosen.push_back(&*it);
    } else {
      usage_and_exit(2);
    }
  }
  if (chosen.empty()) {
    for (const Case& c : cases) chosen.push_back(&c);
  }

  std::filesystem::create_directories(dir);
  std::printf("the review program's test case against a tool that prints %zu MiB, beside the "
              "tool | wc -l; medians of %d rounds\n\n",
              mib, runs);
  std::printf("| case | program s | tool \\| wc -l s | ratio | peak MiB | peak / output | program "
              "user s | program sys s |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  std::fflush(stdout);
  for (const Case* c : chosen) {
    const std::string output = (dir / (std::string(c->name) + ".out")).string();
    write_output(*c, mib * mebibyte, output);
    const double size_mib = static_cast<double>(std::filesystem::file_size(output)) / mebibyte;
    const std::vector<std::string> program = {review, "--exact", std::string(c->test)};
    const std::vector<std::string> pipeline = {"/bin/sh", "-c", "\"$0\" | wc -l", MG_BENCH_TOOL};
    run(pipeline, output);  // the page cache holds the output from here on
    std::vector<double> program_seconds;
    std::vector<double> pipe_seconds;
    std::vector<double> peaks;
    std::vector<double> user;
    std::vector<double> system;
    for (int round = 0; round < runs; ++round) {
      const bench::ProcessSample ours = run(program, output);
      program_seconds.push_back(ours.seconds);
      peaks.push_back(ours.peak_mib);
      user.push_back(ours.user_seconds);
      system.push_back(ours.system_seconds);
      pipe_seconds.push_back(run(pipeline, output).seconds);
    }
    std::filesystem::remove(output);
    const double ours = bench::median(program_seconds);
    const double pipe = bench::median(pipe_seconds);
    const double peak = bench::median(peaks);
    std::printf("| %s | %.2f | %.2f | %.1f | %.0f | %.2f | %.2f | %.2f |\n", c->label.data(), ours,
                pipe, ours / pipe, peak, peak / size_mib, bench::median(user),
                bench::median(system));
    std::fflush(stdout);
  }
  return 0;
}
