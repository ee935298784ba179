// Parse throughput of json::parse beside the DOM parses of RapidJSON (Document::Parse), simdjson
// (dom::parser::parse with a new parser) and nlohmann/json on the same texts, and the heap each one
// holds for the tree, as a multiple of the text's size. json_oneshot measures one parse per fresh
// process instead.
//
// Two heap states are measured. "warm": freed memory stays with the allocator, so every parse
// reuses the pages of the tree before it. "cold": before each parse the allocator hands all free
// memory back to the system (malloc_trim), so the parse also pays for fresh pages, as the single
// parse of a short-lived process does. Without this control glibc trims or keeps memory depending
// on the sizes of the blocks the previous tree freed, which favours one library or the other by
// chance.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <string>
#include <utility>

#include "allocation_counter.hpp"
#include "inputs.hpp"
#include "json/json.hpp"

namespace {

enum class Input { report, numbers, strings, small_report };
enum class Heap { warm, cold };

constexpr std::size_t mebibyte = std::size_t{1} << 20;

const std::string& text_of(Input input) {
  static std::map<Input, std::string> texts;
  auto it = texts.find(input);
  if (it == texts.end()) {
    switch (input) {
      case Input::report:
        it = texts.emplace(input, bench::report_text(64 * mebibyte)).first;
        break;
      case Input::numbers:
        it = texts.emplace(input, bench::number_array_text(32 * mebibyte)).first;
        break;
      case Input::strings:
        it = texts.emplace(input, bench::string_array_text(32 * mebibyte)).first;
        break;
      case Input::small_report:  // the size of what the review tool prints today
        it = texts.emplace(input, bench::report_text(2048)).first;
        break;
    }
  }
  return it->second;
}

// `counted`: the reader allocates through operator new, so the heap counters see its tree.
// RapidJSON allocates with malloc and goes without them.
struct Ours {
  static constexpr bool counted = true;
  static auto parse(const std::string& text) {
    auto result = json::parse(text);
    if (!result) std::abort();  // the inputs are valid; a refusal would make the figures void
    return result;
  }
};

struct Nlohmann {
  static constexpr bool counted = true;
  static auto parse(const std::string& text) { return nlohmann::json::parse(text); }
};

struct RapidJson {
  static constexpr bool counted = false;
  static auto parse(const std::string& text) {
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse(text.data(), text.size());
    if (document->HasParseError()) std::abort();
    return document;
  }
};

// A new parser per parse, as a program that parses one text does; the tree lives in the parser.
struct SimdJson {
  static constexpr bool counted = true;  // its buffers are sized by capacity, not by use
  static auto parse(const std::string& text) {
    auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    if (parser->parse(text).get(root) != simdjson::SUCCESS) std::abort();
    return parser;
  }
};

// Heap held while the tree exists, and the peak during the parse, over the text's size.
template <class Reader>
void count_memory(benchmark::State& state, const std::string& text) {
  const bench::HeapUse before = bench::heap_now();
  bench::reset_peak();
  {
    auto tree = Reader::parse(text);
    benchmark::DoNotOptimize(tree);
    const bench::HeapUse held = bench::heap_now();
    const auto size = static_cast<double>(text.size());
    state.counters["tree_x_text"] = static_cast<double>(held.bytes - before.bytes) / size;
    state.counters["tree_blocks"] = static_cast<double>(held.allocations - before.allocations);
  }
  const bench::HeapUse peak = bench::peak_since_reset();
  state.counters["peak_x_text"] =
      static_cast<double>(peak.bytes - before.bytes) / static_cast<double>(text.size());
  state.counters["text_MiB"] = static_cast<double>(text.size()) / static_cast<double>(mebibyte);
}

template <class Reader>
void parse(benchmark::State& state, Input input, Heap heap) {
  const std::string& text = text_of(input);
  if constexpr (Reader::counted) count_memory<Reader>(state, text);
  if (heap == Heap::cold) malloc_trim(0);
  // Releasing a big tree is not part of parsing; it happens outside the timed region. A small
  // text parses in microseconds, less than pausing the clock costs, so there the release is timed.
  const bool small = text.size() < mebibyte;
  for (auto _ : state) {
    auto tree = Reader::parse(text);
    benchmark::DoNotOptimize(tree);
    if (small) continue;
    state.PauseTiming();
    { auto released = std::move(tree); }
    if (heap == Heap::cold) malloc_trim(0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void json_parse(benchmark::State& state, Input input, Heap heap) {
  parse<Ours>(state, input, heap);
}
void rapidjson_parse(benchmark::State& state, Input input, Heap heap) {
  parse<RapidJson>(state, input, heap);
}
void simdjson_parse(benchmark::State& state, Input input, Heap heap) {
  parse<SimdJson>(state, input, heap);
}
void nlohmann_parse(benchmark::State& state, Input input, Heap heap) {
  parse<Nlohmann>(state, input, heap);
}

}  // namespace

BENCHMARK_CAPTURE(json_parse, report/warm, Input::report, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rapidjson_parse, report/warm, Input::report, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simdjson_parse, report/warm, Input::report, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, report/warm, Input::report, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, report/cold, Input::report, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rapidjson_parse, report/cold, Input::report, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simdjson_parse, report/cold, Input::report, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, report/cold, Input::report, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, numbers/warm, Input::numbers, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rapidjson_parse, numbers/warm, Input::numbers, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simdjson_parse, numbers/warm, Input::numbers, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, numbers/warm, Input::numbers, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, numbers/cold, Input::numbers, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rapidjson_parse, numbers/cold, Input::numbers, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simdjson_parse, numbers/cold, Input::numbers, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, numbers/cold, Input::numbers, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, strings/warm, Input::strings, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rapidjson_parse, strings/warm, Input::strings, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simdjson_parse, strings/warm, Input::strings, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, strings/warm, Input::strings, Heap::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, strings/cold, Input::strings, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rapidjson_parse, strings/cold, Input::strings, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simdjson_parse, strings/cold, Input::strings, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, strings/cold, Input::strings, Heap::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, small_report/warm, Input::small_report, Heap::warm);
BENCHMARK_CAPTURE(rapidjson_parse, small_report/warm, Input::small_report, Heap::warm);
BENCHMARK_CAPTURE(simdjson_parse, small_report/warm, Input::small_report, Heap::warm);
BENCHMARK_CAPTURE(nlohmann_parse, small_report/warm, Input::small_report, Heap::warm);

int main(int argc, char** argv) {
  // Only malloc_trim gives memory back; blocks of any size come from the heap, not from mmap,
  // so that no tree's pages are returned behind the benchmark's back.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_MMAP_MAX, 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
