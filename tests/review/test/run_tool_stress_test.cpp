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
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/path_text.hpp"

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
std::string fault_of(unsigned id, const std::expected<ToolRun, base::Error>& got) {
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

// Tagged runs with ids first_id, first_id + 1, ... on `threads` threads at once, `runs_each` on
// each; counts every finished run in `finished` and gives back what was wrong.
std::vector<std::string> tagged_runs(const std::filesystem::path& dir, unsigned threads,
                                     unsigned runs_each, unsigned first_id,
                                     std::atomic<unsigned>& finished) {
  std::vector<std::vector<std::string>> faults(threads);
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (unsigned i = 0; i < runs_each; ++i) {
          const unsigned id = first_id + t * runs_each + i;
          const auto got = try_run_tool(test::misbehaving_tool(), dir,
                                        Args{"tagged", std::to_string(id),
                                             std::to_string(out_size(id)),
                                             std::to_string(err_size(id))});
          if (std::string fault = fault_of(id, got); !fault.empty()) faults[t].push_back(fault);
          finished.fetch_add(1);
        }
      });
    }
  }
  std::vector<std::string> all;
  for (const auto& thread_faults : faults) all.insert(all.end(), thread_faults.begin(), thread_faults.end());
  return all;
}

void expect_no_faults(const std::vector<std::string>& faults, unsigned runs) {
  for (std::size_t i = 0; i < faults.size() && i < 10; ++i) ADD_FAILURE() << faults[i];
  EXPECT_EQ(faults.size(), 0u) << "of " << runs << " runs";
}

// One round: the workers' tagged runs, and tools that wait, started part way through them, for a
// release file that appears only once every worker is done. `first_id` keeps the runs of rounds
// apart.
void stress_round(const std::filesystem::path& dir, const std::string& name, unsigned first_id) {
  constexpr unsigned total = worker_threads * runs_per_thread;
  const std::filesystem::path release = dir / name;
  std::atomic<unsigned> finished{0};
  std::vector<std::string> faults;
  std::vector<std::expected<ToolRun, base::Error>> waiter_runs(waiter_threads);
  {
    // Each waiter starts a tool that waits for the release file, part way through the workers'
    // runs. Were a pipe end of a worker's tool inherited by a waiting tool, that worker's run
    // could not end before the waiting tool does, and the workers would never all finish.
    std::vector<std::jthread> waiters;
    for (unsigned w = 0; w < waiter_threads; ++w) {
      waiters.emplace_back([&, w] {
        const unsigned start_at = (w + 1) * total / (waiter_threads + 2);
        while (finished.load() < start_at) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waiter_runs[w] = try_run_tool(test::helper_program(), dir,
                                      Args{"wait-for", path_to_utf8(release), "120"});
      });
    }
    faults = tagged_runs(dir, worker_threads, runs_per_thread, first_id, finished);
    // Every worker is done while the waiting tools still wait: release them.
    std::ofstream(release) << "go";
  }

  expect_no_faults(faults, total);
  for (const auto& waiter : waiter_runs) {
    ASSERT_TRUE(waiter.has_value()) << waiter.error().message();
    EXPECT_EQ(waiter->exit_code, std::optional<std::int32_t>(0))
        << "a waiting tool timed out: some run waited for it";
  }
}

TEST(RunToolStress, HundredsOfRunsFromManyThreadsEachWholeNoneWaitingNothingLeaked) {
  testkit::ScratchDirectory temp;
  constexpr unsigned total = worker_threads * runs_per_thread;
  // A first round sets up what lives as long as the process: on Windows, for example, the
  // kernel objects behind a lock that is contended for the first time.
  std::atomic<unsigned> warmed{0};
  expect_no_faults(tagged_runs(temp.path(), worker_threads, 2, 2 * total + 1, warmed),
                   worker_threads * 2);
  const std::size_t handles_before = test::open_handle_count();

  stress_round(temp.path(), "release", 1);
  const std::size_t handles_after = test::open_handle_count();
  if (handles_after != handles_before) {
    // Which locks a round contends for the first time depends on the timing of its threads, so a
    // first round may leave such a kernel object behind for good. A leak grows with every round:
    // a second round of the same shape must leave the count where the first one did.
    stress_round(temp.path(), "release-again", total + 1);
    EXPECT_EQ(test::open_handle_count(), handles_after)
        << "a round left handles open: " << handles_before << " before the first round, "
        << handles_after << " after it";
  }
}

}  // namespace
}  // namespace review
