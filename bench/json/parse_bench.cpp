// Parse throughput of json::parse beside nlohmann::json::parse (its DOM parse) on the same texts,
// and the heap each one holds for the tree, as a multiple of the text's size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "allocation_counter.hpp"
#include "inputs.hpp"
#include "json/json.hpp"

namespace {

enum class Input { report, numbers, strings };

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
    }
  }
  return it->second;
}

struct Ours {
  static auto parse(const std::string& text) {
    auto result = json::parse(text);
    if (!result) std::abort();  // the inputs are valid; a refusal would make the figures void
    return result;
  }
};

struct Nlohmann {
  static auto parse(const std::string& text) { return nlohmann::json::parse(text); }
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
void parse(benchmark::State& state, Input input) {
  const std::string& text = text_of(input);
  count_memory<Reader>(state, text);
  for (auto _ : state) {
    auto tree = Reader::parse(text);
    benchmark::DoNotOptimize(tree);
    // Releasing the tree is not part of parsing; it happens outside the timed region.
    state.PauseTiming();
    { auto released = std::move(tree); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void json_parse(benchmark::State& state, Input input) { parse<Ours>(state, input); }
void nlohmann_parse(benchmark::State& state, Input input) { parse<Nlohmann>(state, input); }

}  // namespace

BENCHMARK_CAPTURE(json_parse, report, Input::report)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, report, Input::report)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, numbers, Input::numbers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, numbers, Input::numbers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(json_parse, strings, Input::strings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, strings, Input::strings)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
