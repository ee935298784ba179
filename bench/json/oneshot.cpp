// One-shot parse: each parse in a fresh process, as a program that reads one report does it.
// The driver writes the benchmark texts to files, then runs itself once per reader and text,
// several rounds, and times whole processes. A process that only reads the file is the baseline:
// a reader's parse time is its median minus the baseline's median. The peak is the process's
// maximum resident set, text and all.
//
//   json_oneshot [--runs N] [--dir DIRECTORY] [--text report|numbers|strings]...
//   json_oneshot --child READER FILE      (one parse; what the driver runs)
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_process.hpp"
#include "inputs.hpp"
#include "json/json.hpp"

namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;

struct Text {
  std::string_view name;
  std::string (*make)(std::size_t bytes);
  std::size_t bytes;
};

constexpr std::array<Text, 3> texts = {{
    {"report", bench::report_text, 64 * mebibyte},
    {"numbers", bench::number_array_text, 32 * mebibyte},
    {"strings", bench::string_array_text, 32 * mebibyte},
}};

// The readers in the order of the table; "read" only reads the file.
constexpr std::array<std::string_view, 5> readers = {"read", "json", "rapidjson", "simdjson",
                                                     "nlohmann"};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "json_oneshot: %s\n", message.c_str());
  std::exit(2);
}

// The whole file, with simdjson's padding reserved behind it so that no reader copies the text.
std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die(std::string("cannot open '") + path + "'");
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(in.tellg());
  in.seekg(0);
  std::string text;
  text.reserve(size + simdjson::SIMDJSON_PADDING);
  text.resize(size);
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
    die(std::string("cannot read '") + path + "'");
  }
  return text;
}

// One parse; the process ends without releasing the tree, for every reader alike.
[[noreturn]] void child(std::string_view reader, const char* path) {
  const std::string text = read_file(path);
  bool ok = true;
  if (reader == "read") {
    ok = !text.empty();
  } else if (reader == "json") {
    const auto tree = new auto(json::parse(text));
    ok = tree->has_value();
  } else if (reader == "rapidjson") {
    auto* document = new rapidjson::Document;
    document->Parse(text.data(), text.size());
    ok = !document->HasParseError();
  } else if (reader == "simdjson") {
    auto* parser = new simdjson::dom::parser;
    simdjson::dom::element root;
    ok = parser->parse(text).get(root) == simdjson::SUCCESS;
  } else if (reader == "nlohmann") {
    auto* tree = new nlohmann::json(nlohmann::json::parse(text));
    ok = !tree->is_discarded();
  } else {
    die("unknown reader '" + std::string(reader) + "'");
  }
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 3);
}

// Writes a text to a file, in a process of its own: the kernel counts the resident set of the
// process that starts a child into the child's peak, so the driver itself stays small.
[[noreturn]] void write_text(std::string_view name, const char* path) {
  const auto it = std::find_if(texts.begin(), texts.end(), [&](const Text& t) { return t.name == name; });
  if (it == texts.end()) die("unknown text '" + std::string(name) + "'");
  const std::string content = it->make(it->bytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out.flush()) die(std::string("cannot write '") + path + "'");
  std::exit(0);
}

bench::ProcessSample run_child(const std::string& self, std::string_view reader,
                              const std::string& file, const char* mode = "--child") {
  auto sample = bench::time_process({self, mode, std::string(reader), file});
  if (!sample) die(std::string(reader) + " on '" + file + "': " + sample.error());
  return *sample;
}

void usage_and_exit(int status) {
  std::fprintf(status == 0 ? stdout : stderr,
               "usage: json_oneshot [--runs N] [--dir DIRECTORY] [--text report|numbers|strings]...\n"
               "  Parses each benchmark text once per fresh process with each reader (json,\n"
               "  rapidjson, simdjson, nlohmann), N rounds (default 5), and prints the medians of\n"
               "  the parse time (process minus a process that only reads the file) and of the\n"
               "  peak resident memory, with their ratios to json's. DIRECTORY holds the texts\n"
               "  (default: a folder below the system temporary directory, kept for reruns).\n");
  std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--child") child(args[1], argv[3]);
  if (args.size() == 3 && args[0] == "--write") write_text(args[1], argv[3]);

  int runs = 5;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "json_oneshot";
  std::vector<const Text*> chosen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--help" || args[i] == "-h") usage_and_exit(0);
    if (args[i] == "--runs" && has_value) {
      runs = std::atoi(argv[++i + 1]);
      if (runs < 1) die("--runs needs a positive count");
    } else if (args[i] == "--dir" && has_value) {
      dir = argv[++i + 1];
    } else if (args[i] == "--text" && has_value) {
      const std::string_view name = args[++i];
      const auto it = std::find_if(texts.begin(), texts.end(), [&](const Text& t) { return t.name == name; });
      if (it == texts.end()) die("unknown text '" + std::string(name) + "'");
      chosen.push_back(&*it);
    } else {
      usage_and_exit(2);
    }
  }
  if (chosen.empty()) {
    for (const Text& t : texts) chosen.push_back(&t);
  }

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::filesystem::create_directories(dir);
  std::printf("one-shot parse: a fresh process per parse, medians of %d rounds\n", runs);
  std::printf("parse = process time minus that of a process that only reads the file; peak = "
              "the process's maximum resident set\n\n");
  std::printf("%-8s %9s  %-10s %9s %8s %9s %8s\n", "text", "size", "reader", "parse ms", "vs json",
              "peak MiB", "vs json");
  for (const Text* text : chosen) {
    const std::string file = (dir / (std::string(text->name) + ".json")).string();
    // The texts are made from a fixed seed: a file of the right size is the same text.
    std::error_code error;
    if (std::filesystem::file_size(file, error) < text->bytes || error) {
      run_child(self, text->name, file, "--write");
    }
    const double size_mib = static_cast<double>(std::filesystem::file_size(file)) / mebibyte;

    std::array<std::vector<double>, readers.size()> seconds;
    std::array<std::vector<double>, readers.size()> peaks;
    run_child(self, "read", file);  // the page cache holds the file from here on
    for (int round = 0; round < runs; ++round) {
      for (std::size_t r = 0; r < readers.size(); ++r) {
        const bench::ProcessSample sample = run_child(self, readers[r], file);
        seconds[r].push_back(sample.seconds);
        peaks[r].push_back(sample.peak_mib);
      }
    }
    const double baseline = bench::median(seconds[0]);
    const double ours_ms = (bench::median(seconds[1]) - baseline) * 1000.0;
    const double ours_peak = bench::median(peaks[1]);
    for (std::size_t r = 0; r < readers.size(); ++r) {
      const double peak = bench::median(peaks[r]);
      char size_text[32] = "";
      if (r == 0) std::snprintf(size_text, sizeof size_text, "%.1f MiB", size_mib);
      if (r == 0) {
        std::printf("%-8s %9s  %-10s %9s %8s %9.0f %8s\n", text->name.data(), size_text,
                    "read only", "-", "", peak, "");
        continue;
      }
      const double ms = (bench::median(seconds[r]) - baseline) * 1000.0;
      std::printf("%-8s %9s  %-10s %9.0f %8.2f %9.0f %8.2f\n", "", "", readers[r].data(), ms,
                  ms / ours_ms, peak, peak / ours_peak);
    }
  }
  return 0;
}
