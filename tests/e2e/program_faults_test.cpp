// The review program when the world around it fails: its report cannot be written, its temporary
// directory cannot be written, or the tool's working directory vanishes while the tool runs. In
// each case it ends with status 101 and says why, instead of crashing, hanging or passing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "dead_output.hpp"
#include "e2e_test_base.hpp"
#include "environment.hpp"
#include "fault_programs.hpp"
#include "programs.hpp"
#include "scratch_directory.hpp"
#include "support/process/run_tool.hpp"
#include "support/text/path_text.hpp"

namespace review::e2e {
namespace {

// The end-to-end fixture, and how many test cases a program lists.
class ProgramFault : public ReviewProgram {
 protected:
  // How many test cases the program has, by its own listing ("name: test" lines).
  std::size_t test_case_count(const std::filesystem::path& program) {
    const ToolRun listing = run(program, {"--list"});
    EXPECT_EQ(listing.exit_code, std::optional<std::int32_t>(0));
    const std::size_t count = count_of(listing.stdout_bytes.view(), ": test\n");
    EXPECT_GT(count, 0u) << listing.stdout_bytes.view();
    return count;
  }
};

// --- The report cannot be written -------------------------------------------------------------

struct DeadOutputCase {
  const char* name;
  DeadOutput output;
};

void PrintTo(const DeadOutputCase& c, std::ostream* out) { *out << c.name; }

class UnwritableReport : public ProgramFault,
                         public ::testing::WithParamInterface<DeadOutputCase> {};

// The test cases themselves pass (the built mossgate is the tool); only the report fails, and
// that alone makes the status 101, with one "error: " line on standard error.
TEST_P(UnwritableReport, EndsWithStatus101AndOneErrorLine) {
  if (const auto reason = unavailable(GetParam().output)) GTEST_SKIP() << *reason;
  const auto got = run_with_dead_stdout(review_program(), dir, GetParam().output);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(101))
      << got->ended << "\nstandard error:\n" << got->stderr_bytes;
  EXPECT_TRUE(got->stderr_bytes.starts_with("error: ")) << got->stderr_bytes;
  EXPECT_EQ(std::count(got->stderr_bytes.begin(), got->stderr_bytes.end(), '\n'), 1)
      << got->stderr_bytes;
  EXPECT_TRUE(got->stderr_bytes.ends_with("\n")) << got->stderr_bytes;
}

// A run stopped by its dead console still leaves a JUnit report that lists every test as not
// run, and its premature-exit file, as a build system's protocol asks.
TEST_P(UnwritableReport, LeavesAJunitReportOfTestsNotRunAndThePrematureExitFile) {
  if (const auto reason = unavailable(GetParam().output)) GTEST_SKIP() << *reason;
  const std::filesystem::path report = dir / "report.xml";
  const std::filesystem::path premature = dir / "premature";
  set_environment("XML_OUTPUT_FILE", path_to_utf8(report));
  set_environment("TEST_PREMATURE_EXIT_FILE", path_to_utf8(premature));
  const auto got = run_with_dead_stdout(review_program(), dir, GetParam().output);
  set_environment("XML_OUTPUT_FILE", "");
  set_environment("TEST_PREMATURE_EXIT_FILE", "");
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->exit_code, std::optional<std::int32_t>(101)) << got->ended;
  EXPECT_TRUE(std::filesystem::exists(premature)) << "the run did not get to its end";
  const std::string xml = read_file(report);
  EXPECT_TRUE(xml.contains("tests=\"2\" failures=\"0\" errors=\"2\"")) << xml;
  EXPECT_EQ(count_of(xml, "<error message=\"the run stopped before this test started: io error "
                          "when writing the report: "),
            2U)
      << xml;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableReport,
    ::testing::Values(DeadOutputCase{"full_device", DeadOutput::full_device},
                      DeadOutputCase{"pipe_without_reader", DeadOutput::pipe_without_reader},
                      DeadOutputCase{"read_only_handle", DeadOutput::read_only_handle}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- The temporary directory cannot be written ------------------------------------------------

// Where the temporary directory points, and the path whose nature blocks every scratch root
// below it (every failure message names it or a path below it).
struct BlockedTemp {
  std::filesystem::path temp;
  std::filesystem::path blocker;
};

enum class Blocker : std::uint8_t { file, missing_below_a_file, read_only_directory };

struct TempCase {
  const char* name;
  Blocker blocker;
};

void PrintTo(const TempCase& c, std::ostream* out) { *out << c.name; }

class UnwritableTemporaryDirectory : public ProgramFault,
                                     public ::testing::WithParamInterface<TempCase> {
 protected:
  // The blocked temporary directory, or nothing when this user can write where it should not
  // (root writes into read-only directories).
  std::optional<BlockedTemp> make_blocked_temp() {
    switch (GetParam().blocker) {
      case Blocker::file: {
        const auto file = dir / "a-file";
        std::ofstream(file) << "not a directory";
        return BlockedTemp{file, file};
      }
      case Blocker::missing_below_a_file: {
        const auto file = dir / "a-file";
        std::ofstream(file) << "not a directory";
        return BlockedTemp{file / "missing" / "tmp", file};
      }
      case Blocker::read_only_directory: {
        const auto read_only = dir / "read-only";
        std::filesystem::create_directories(read_only);
        std::filesystem::permissions(read_only,
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::replace);
        std::error_code probe_error;
        if (std::filesystem::create_directory(read_only / "probe", probe_error)) return std::nullopt;
        return BlockedTemp{read_only, read_only};
      }
    }
    return std::nullopt;
  }
};

// Every test case fails at its first step, with make_scratch_root's message naming the directory
// it could not create; none passes, and the program still reports them all.
TEST_P(UnwritableTemporaryDirectory, EveryTestCaseFailsWithTheScratchRootMessage) {
  const std::size_t cases = test_case_count(review_program());
  const std::optional<BlockedTemp> blocked = make_blocked_temp();
  if (!blocked) GTEST_SKIP() << "this user can write into a read-only directory";
  set_temp_directory(blocked->temp);
  const ToolRun got = run(review_program());
  const std::string_view report = got.stdout_bytes.view();
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report << got.stderr_bytes.view();
  EXPECT_TRUE(report.contains(" 0 passed, " + std::to_string(cases) + " failed,")) << report;
  EXPECT_EQ(count_of(report, "create directory '" + path_to_utf8(blocked->blocker)), cases)
      << report;
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, UnwritableTemporaryDirectory,
    ::testing::Values(TempCase{"a_file", Blocker::file},
                      TempCase{"missing_below_a_file", Blocker::missing_below_a_file},
                      TempCase{"read_only_directory", Blocker::read_only_directory}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- The tool's working directory vanishes ----------------------------------------------------

// The tool removes the scratch root it runs in and then fails to read its configuration there.
// The program reports the tool's exit code like any other and is not thrown by the missing
// directory: it does not touch the scratch root again after the tool.
TEST_F(ProgramFault, ToolWhoseWorkingDirectoryVanishesIsReportedByItsExitCode) {
  const std::size_t cases = test_case_count(review_against_vanishing_tool());
  const ToolRun got = run(review_against_vanishing_tool());
  const std::string_view report = got.stdout_bytes.view();
  EXPECT_EQ(got.exit_code, std::optional<std::int32_t>(101)) << report << got.stderr_bytes.view();
  EXPECT_TRUE(report.contains(" 0 passed, " + std::to_string(cases) + " failed,")) << report;
  EXPECT_TRUE(report.contains("review with no deterministic findings should exit 0")) << report;
  EXPECT_EQ(count_of(report, "actual:   Some(2)"), cases) << report;
  EXPECT_TRUE(scratch_roots().empty()) << "the tool did not remove its working directory";
}

}  // namespace
}  // namespace review::e2e
