// The registry's check before anything runs: names that more than one row has are refused with
// status 101, named, whatever the command line selects.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "harness/harness.hpp"
#include "recording_sink.hpp"
#include "run/session.hpp"

namespace registry_check_test {

using harness::TestEntry;

std::atomic<int> bodies_run{0};

harness::Outcome counts() {
  ++bodies_run;
  return {};
}

constexpr TestEntry alpha{.name = "alpha", .body = counts};
constexpr TestEntry beta{.name = "beta", .body = counts};
constexpr TestEntry other_beta{.name = "beta", .body = counts};
constexpr TestEntry gamma{.name = "gamma", .body = counts};
constexpr TestEntry other_gamma{.name = "gamma", .body = counts};
constexpr TestEntry quoted{.name = "it's", .body = counts};

struct RegistryRun {
  int status = -1;
  std::string out;
  std::string err;
};

RegistryRun run_registry(harness::Registry registry, std::vector<std::string> arguments = {}) {
  harness::test::RecordingSink sink;
  harness::internal::Environment environment;
  environment.processors = 2;
  arguments.insert(arguments.begin(), "/bin/prog");
  const harness::internal::RunHooks hooks{sink, harness::internal::system_thread_starter()};
  bodies_run = 0;
  const int status = harness::internal::run_main(arguments, registry, environment, hooks);
  return {status, sink.out(), sink.err()};
}

TEST(RegistryCheck, RefusesNamesThatMoreThanOneRowHasBeforeAnythingRuns) {
  struct Case {
    std::vector<const TestEntry*> rows;
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{&alpha, &beta, &other_beta}, {}, "'beta'"},
      // Rows apart and out of order, each name once in the line, in byte order.
      {{&other_gamma, &beta, &alpha, &gamma, &other_beta, &gamma}, {}, "'beta', 'gamma'"},
      // Also when the command line selects neither, or only lists.
      {{&beta, &alpha, &other_beta}, {"--exact", "alpha"}, "'beta'"},
      {{&beta, &other_beta}, {"--list"}, "'beta'"},
      {{&quoted, &quoted}, {}, R"('it\'s')"},
  };
  for (const Case& c : cases) {
    const RegistryRun run = run_registry(c.rows, c.arguments);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "error: the registry has tests of the same name: " + c.error + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(bodies_run, 0);
  }
}

TEST(RegistryCheck, RunsARegistryOfDistinctNames) {
  const std::vector<const TestEntry*> rows = {&gamma, &alpha, &beta};
  const RegistryRun run = run_registry(rows);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(bodies_run, 3);
}

TEST(RegistryCheck, LeavesNullRowsToFailOnTheirOwn) {
  const std::vector<const TestEntry*> rows = {&alpha, nullptr, nullptr};
  const RegistryRun run = run_registry(rows);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err.find("same name"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("test (null registry row) ... FAILED"), std::string::npos) << run.out;
}

}  // namespace registry_check_test
