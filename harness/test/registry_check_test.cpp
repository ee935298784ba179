// The registry's check before anything runs: names that more than one row has, names that the
// reports cannot show as they are and rows out of ascending name order are refused with status
// 101, named, whatever the command line selects.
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

TEST(RegistryCheck, RunsARegistryOfDistinctNamesInAscendingOrder) {
  const std::vector<const TestEntry*> rows = {&alpha, &beta, &gamma, &quoted};
  const RegistryRun run = run_registry(rows);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(bodies_run, 4);
}

TEST(RegistryCheck, RefusesRowsOutOfAscendingNameOrderBeforeAnythingRuns) {
  // Byte order: upper case before lower case, and a byte above 0x7f after every ASCII one.
  static constexpr TestEntry upper{.name = "Zed", .body = counts};
  static constexpr TestEntry accented{.name = "\xc3\xa9t\xc3\xa9", .body = counts};
  struct Case {
    std::vector<const TestEntry*> rows;
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{&gamma, &alpha, &beta}, {}, "'gamma' comes before 'alpha'"},
      {{&alpha, &gamma, &beta}, {"--exact", "alpha"}, "'gamma' comes before 'beta'"},
      {{&alpha, &upper}, {"--list"}, "'alpha' comes before 'Zed'"},
      {{&accented, &gamma}, {}, "'\xc3\xa9t\xc3\xa9' comes before 'gamma'"},
  };
  for (const Case& c : cases) {
    const RegistryRun run = run_registry(c.rows, c.arguments);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err,
              "error: the registry is not in ascending byte order of the names: " + c.error + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(bodies_run, 0);
  }
  const std::vector<const TestEntry*> ordered = {&upper, &alpha, &gamma, &accented};
  EXPECT_EQ(run_registry(ordered).status, 0);
}

// A name that a report would have to escape could not be read back from every report as the same
// name: such names are refused, as duplicates are, so that every report spells a name one way.
TEST(RegistryCheck, RefusesNamesThatTheReportsCannotShowAsTheyAre) {
  struct Case {
    std::string_view name;
    std::string shown;  // in the error line
  };
  const std::vector<Case> refused = {
      {"a\nb\xff", R"('a\nb\xff')"},
      {"tab\there", R"('tab\there')"},
      {"esc\x1b[31m", R"('esc\x1b[31m')"},
      {"del\x7f", R"('del\x7f')"},
      {"c1\xc2\x85", R"('c1\u0085')"},
      {"cut\xc3", R"('cut\xc3')"},
      {"surrogate\xed\xa0\x80", R"('surrogate\xed\xa0\x80')"},
      {"nonchar\xef\xbf\xbe", "'nonchar\xef\xbf\xbe'"},
      {std::string_view("nul\0", 4), R"('nul\x00')"},
  };
  for (const Case& c : refused) {
    const TestEntry row{.name = c.name, .body = counts};
    const std::vector<const TestEntry*> rows = {&alpha, &row};
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--list"}, {"--exact", "alpha"}}) {
      const RegistryRun run = run_registry(rows, arguments);
      EXPECT_EQ(run.status, 101) << c.shown;
      EXPECT_EQ(run.err,
                "error: the registry has test names with control characters or bytes that are not "
                "UTF-8, which the reports cannot show as they are: " +
                    c.shown + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(bodies_run, 0);
    }
  }
  // Every name that is printable UTF-8 runs, spaces, quotes and backslashes included.
  for (const std::string_view name :
       {std::string_view("with space"), std::string_view("it's \"q\" \\x41"),
        std::string_view("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"), std::string_view("\xef\xbf\xbd")}) {
    const TestEntry row{.name = name, .body = counts};
    const std::vector<const TestEntry*> rows = {&row};
    const RegistryRun run = run_registry(rows);
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(bodies_run, 1);
  }
}

TEST(RegistryCheck, LeavesNullRowsToFailOnTheirOwn) {
  const std::vector<const TestEntry*> rows = {&alpha, nullptr, nullptr};
  const RegistryRun run = run_registry(rows);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err.find("same name"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("test (null registry row) ... FAILED"), std::string::npos) << run.out;
}

}  // namespace registry_check_test
