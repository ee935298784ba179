// run_tool from many threads at once: hundreds of runs, each tool's output tagged with its run so
// that a capture that is cut, mixed up or swapped shows; tools that wait, started in the middle of
// it all, which no other run may end up waiting for; and no descriptor or handle left open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "helper_path.hpp"
#include "helpers/pattern_block.hpp"
#include "misbehaving_tool_path.hpp"
#include "process_facts.hpp"
#include "support/path_text.hpp"
#include "support/run_tool.hpp"
#include "temp_dir.hpp"

namespace review {
namespace {

using Args = std::vector<std::string>;

// Chosen by the build per platform: a tool starts in about a millisecond natively and in about
// 0.3 s under Wine.
constexpr unsigned worker_threads = MG_STRESS_THREADS;
constexpr unsigned runs_per_thread = MG_STRESS_RUNS_PER_THREAD;
constexpr unsigned waiter_threads = 2;

// Sizes that differ from run to run, some well beyond what a pipe holds.
std::size_t out_size(unsigned id) { return 1 + id * 7919U % (300U * 1024U); }
std::size_t err_size(unsigned id) { return id * 104729U % (100U * 1024U); }

// What is wrong with one run's result, or nothing.
std::string fault_of(unsigned id, const std::expected<ToolRun, Error>& got) {
  const std::string tag = "run " + std::to_string(id) + ": ";
  if (!got) return tag + got.error().message();
  if (got->exit_code != std::optional<std::int32_t>(0)) return tag + "wrong exit code";
  const std::string header = "run " + std::to_string(id) + "\n";
  const struct {
    std::string_view bytes;
    std::size_t size;
    unsigned seed;
    const char* name;
  } streams[] = {{got->stdout_bytes.view(), out_size(id), id % 251, "stdout"},
                 {got->stderr_bytes.view(), err_size(id), (id + 1) % 251, "stderr"}};
  for (const auto& stream : streams) {
    if (!stream.bytes.starts_with(header)) return tag + stream.name + " has another run's header";
    const std::string_view body = stream.bytes.substr(header.size());
    if (body.size() != stream.size) {
      return tag + stream.name + " has " + std::to_string(body.size()) + " bytes, not " +
             std::to_string(stream.size);
    }
    const std::size_t bad = test::first_pattern_mismatch(body, stream.seed);
    if (bad != body.size()) return tag + stream.name + " differs at byte " + std::to_string(bad);
  }
  return {};
}

TEST(RunToolStress, HundredsOfRunsFromManyThreadsEachWholeNoneWaitingNothingLeaked) {
  test::TempDir temp;
  // The first run sets up what lives for the whole process (on Windows the inheritance lock).
  ASSERT_EQ(fault_of(0, try_run_tool(test::misbehaving_tool(), temp.path(),
                                     Args{"tagged", "0", std::to_string(out_size(0)),
                                          std::to_string(err_size(0))})),
            "");
  const std::size_t handles_before = test::open_handle_count();

  constexpr unsigned total = worker_threads * runs_per_thread;
  const std::filesystem::path release = temp.path() / "release";
  std::atomic<unsigned> finished{0};
  std::vector<std::vector<std::string>> faults(worker_threads);
  std::vector<std::expected<ToolRun, Error>> waiter_runs(waiter_threads);
  {
    // Each waiter starts a tool that waits for the release file, part way through the workers'
    // runs. Were a pipe end of a worker's tool inherited by a waiting tool, that worker's run
    // could not end before the waiting tool does, and the workers would never all finish.
    std::vector<std::jthread> waiters;
    for (unsigned w = 0; w < waiter_threads; ++w) {
      waiters.emplace_back([&, w] {
        const unsigned start_at = (w + 1) * total / (waiter_threads + 2);
        while (finished.load() < start_at) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waiter_runs[w] = try_run_tool(test::helper_program(), temp.path(),
                                      Args{"wait-for", path_to_utf8(release), "120"});
      });
    }
    {
      std::vector<std::jthread> workers;
      for (unsigned t = 0; t < worker_threads; ++t) {
        workers.emplace_back([&, t] {
          for (unsigned i = 0; i < runs_per_thread; ++i) {
            const unsigned id = 1 + t * runs_per_thread + i;
            const auto got = try_run_tool(
                test::misbehaving_tool(), temp.path(),
                Args{"tagged", std::to_string(id), std::to_string(out_size(id)),
                     std::to_string(err_size(id))});
            if (std::string fault = fault_of(id, got); !fault.empty()) faults[t].push_back(fault);
            finished.fetch_add(1);
          }
        });
      }
    }
    // Every worker is done while the waiting tools still wait: release them.
    std::ofstream(release) << "go";
  }

  std::size_t fault_count = 0;
  for (const auto& thread_faults : faults) {
    for (const std::string& fault : thread_faults) {
      if (++fault_count <= 10) ADD_FAILURE() << fault;
    }
  }
  EXPECT_EQ(fault_count, 0u) << "of " << total << " runs";
  for (const auto& waiter : waiter_runs) {
    ASSERT_TRUE(waiter.has_value()) << waiter.error().message();
    EXPECT_EQ(waiter->exit_code, std::optional<std::int32_t>(0))
        << "a waiting tool timed out: some run waited for it";
  }
  EXPECT_EQ(test::open_handle_count(), handles_before);
}

}  // namespace
}  // namespace review
