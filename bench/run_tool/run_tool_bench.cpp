// run_tool capturing a tool that writes 1 GiB to standard output and 64 MiB to standard error,
// beside the same tool writing into plain pipes that `cat` empties into /dev/null. Reports the
// throughput of both and run_tool's peak resident memory against the bytes it captured.
// MG_BENCH_OUT_MIB and MG_BENCH_ERR_MIB change the sizes for a quick run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/eintr.hpp"
#include "support/process/run_tool.hpp"

extern char** environ;

namespace {

std::size_t mib_setting(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

const std::size_t out_bytes = mib_setting("MG_BENCH_OUT_MIB", 1024) << 20;
const std::size_t err_bytes = mib_setting("MG_BENCH_ERR_MIB", 64) << 20;

std::vector<std::string> flood_arguments() {
  return {std::to_string(out_bytes), std::to_string(err_bytes)};
}

// A field of /proc/self/status in kB, e.g. VmHWM (peak resident set) or VmRSS.
std::size_t status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return 0;
}

// Lets VmHWM start again from the current resident set (Linux 4.0 and later).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void run_tool_capture(benchmark::State& state) {
  const std::vector<std::string> args = flood_arguments();
  double peak_ratio = 0;
  double peak_over_start_ratio = 0;
  for (auto _ : state) {
    const std::size_t start_kib = status_kib("VmRSS");
    reset_peak();
    auto run = review::try_run_tool(MG_FLOOD_TOOL, "/", args);
    const std::size_t peak_kib = status_kib("VmHWM");
    if (!run || run->stdout_bytes.size() != out_bytes || run->stderr_bytes.size() != err_bytes) {
      state.SkipWithError(run ? "short capture" : run.error().message().c_str());
      return;
    }
    const double captured = static_cast<double>(out_bytes + err_bytes);
    peak_ratio = static_cast<double>(peak_kib) * 1024 / captured;
    peak_over_start_ratio = static_cast<double>(peak_kib - start_kib) * 1024 / captured;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out_bytes + err_bytes));
  state.counters["peak_rss/captured"] = peak_ratio;
  state.counters["(peak-start)/captured"] = peak_over_start_ratio;
}

pid_t spawn(const char* program, const std::vector<std::string>& args, int in, int out, int err) {
  std::vector<std::string> all{std::string(program)};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Only EINTR is worth another wait: any other failure (a start that failed, ECHILD) is final.
bool wait_ok(pid_t pid) {
  int status = 0;
  if (pid < 0 || base::retry_on_eintr([&] { return ::waitpid(pid, &status, 0); }) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same tool, its two outputs each through a plain pipe into a `cat` that writes to /dev/null.
void pipe_into_cat(benchmark::State& state) {
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (auto _ : state) {
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    const pid_t cat_out = spawn("/bin/cat", {}, out[0], null_fd, 2);
    const pid_t cat_err = spawn("/bin/cat", {}, err[0], null_fd, 2);
    const pid_t tool = spawn(MG_FLOOD_TOOL, flood_arguments(), null_fd, out[1], err[1]);
    for (const int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    const bool ok = tool > 0 && cat_out > 0 && cat_err > 0 && wait_ok(tool) & wait_ok(cat_out) &
                    wait_ok(cat_err);
    if (!ok) {
      state.SkipWithError("a process failed");
      return;
    }
  }
  ::close(null_fd);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out_bytes + err_bytes));
}

// The floor under any capture: writing the same number of bytes into fresh memory, with the same
// huge-page hint. On a virtual machine whose host hands memory back lazily this is most of the cost.
void touch_fresh_memory(benchmark::State& state) {
  const std::size_t size = out_bytes + err_bytes;
  for (auto _ : state) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
      state.SkipWithError("mmap");
      return;
    }
    ::madvise(block, size, MADV_HUGEPAGE);
    std::memset(block, 1, size);
    benchmark::DoNotOptimize(block);
    ::munmap(block, size);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Prints, after the table, run_tool's throughput as a share of the pipe-into-cat throughput.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.aggregate_name == "stddev" || run.aggregate_name == "cv") continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double capture = 0;
    double cat = 0;
    for (const auto& [name, rate] : rates_) {
      if (name.starts_with("run_tool_capture") && name.ends_with("_median")) capture = rate;
      if (name.starts_with("pipe_into_cat") && name.ends_with("_median")) cat = rate;
    }
    if (capture > 0 && cat > 0) {
      std::printf("\nrun_tool throughput: %.1f%% of the pipe into cat (medians)\n",
                  100.0 * capture / cat);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

BENCHMARK(run_tool_capture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(touch_fresh_memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(pipe_into_cat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

int main(int argc, char** argv) {
  // Repetitions of the two alternate, so that both meet the same load of a shared machine; a
  // flag on the command line still decides.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args;
  args.reserve(static_cast<std::size_t>(argc) + 2);
  for (int i = 0; i < argc; ++i) {
    args.push_back(argv[i]);
    if (i == 0) args.push_back(interleave.data());
  }
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
