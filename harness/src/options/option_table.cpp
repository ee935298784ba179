// The rows of the harness's options.
#include "options/option_table.hpp"

#include <algorithm>
#include <array>

#include "text/number.hpp"

namespace harness::internal {
namespace {

using Applied = std::expected<void, std::string>;

// Each row holds all there is to an option: its id, spellings, help text and the function that
// applies it. The array takes its length from the rows, so a new one needs no count changed. A
// function returns an empty result, or the reason why its value was refused.
constexpr std::array option_table{
    OptionRow{OptionId::exact, "--exact", "", "", false,
              "match FILTER and --skip texts against whole names",
              [](Options& o, std::string_view) -> Applied {
                o.exact = true;
                return {};
              }},
    OptionRow{OptionId::skip, "--skip", "", "TEXT", true,
              "leave out the tests whose names contain TEXT\n(may be given several times)",
              [](Options& o, std::string_view value) -> Applied {
                // Adds to the list instead of replacing it, so every use counts.
                o.skip.emplace_back(value);
                return {};
              }},
    OptionRow{OptionId::ignored, "--ignored", "", "", false, "run only the tests marked as ignored",
              [](Options& o, std::string_view) -> Applied {
                // Shares its field with --include-ignored, where the later of the two would win;
                // the conflicts below name the pair for that reason.
                o.ignored = IgnoredMode::only;
                return {};
              }},
    OptionRow{OptionId::include_ignored, "--include-ignored", "", "", false,
              "run the tests marked as ignored with the others",
              [](Options& o, std::string_view) -> Applied {
                o.ignored = IgnoredMode::include;
                return {};
              }},
    OptionRow{OptionId::list, "--list", "", "", false,
              "print the names of the selected tests, run nothing",
              [](Options& o, std::string_view) -> Applied {
                o.list = true;
                return {};
              }},
    OptionRow{OptionId::test_threads, "--test-threads", "", "N", false,
              "run at most N tests at the same time (N > 0)",
              [](Options& o, std::string_view value) -> Applied {
                // The parser's own reason is passed on, and test_threads is set only from a count
                // that was accepted.
                auto count = parse_count(value);
                if (!count) return std::unexpected(std::move(count.error()));
                o.test_threads = *count;
                return {};
              }},
    OptionRow{OptionId::nocapture, "--nocapture", "", "", false,
              "let tests print straight to the console instead of\ncapturing their output",
              [](Options& o, std::string_view) -> Applied {
                o.nocapture = true;
                return {};
              }},
    OptionRow{OptionId::show_output, "--show-output", "", "", false,
              "also show the captured output of passed tests",
              [](Options& o, std::string_view) -> Applied {
                o.show_output = true;
                return {};
              }},
    OptionRow{OptionId::quiet, "--quiet", "-q", "", false,
              "print one character per test instead of a line",
              [](Options& o, std::string_view) -> Applied {
                o.quiet = true;
                return {};
              }},
    OptionRow{OptionId::color, "--color", "", "WHEN", false,
              "colour the report: auto (the default: on a terminal,\nunless NO_COLOR is set), "
              "always or never",
              [](Options& o, std::string_view value) -> Applied {
                // Matched exactly and in lower case; any other text, an empty one included, is
                // refused and leaves the colour choice as it was.
                if (value == "auto") {
                  o.color = ColorChoice::automatic;
                } else if (value == "always") {
                  o.color = ColorChoice::always;
                } else if (value == "never") {
                  o.color = ColorChoice::never;
                } else {
                  return std::unexpected(std::string("expected auto, always or never"));
                }
                return {};
              }},
    OptionRow{OptionId::durations, "--durations", "", "", false,
              "show how long each test took; mark the tests slower\nthan the limits of their kind "
              "(see TEST_TIME_LIMITS)",
              [](Options& o, std::string_view) -> Applied {
                o.durations = true;
                return {};
              }},
    OptionRow{OptionId::fail_slow, "--fail-slow", "", "", false,
              "like --durations, and fail a passing test that took\nlonger than the critical "
              "limit of its kind",
              [](Options& o, std::string_view) -> Applied {
                // Turns on the durations too, so --fail-slow alone shows the times it judges by.
                // Giving --durations as well changes nothing, in either order.
                o.durations = true;
                o.fail_slow = true;
                return {};
              }},
    OptionRow{OptionId::end_slow, "--end-slow", "", "", false,
              "end and fail a test that has not ended by the end-after\nlimit of its kind (see "
              "TEST_TIME_LIMITS); the limit\nbounds the test's waits for a tool (its run and its\n"
              "streams), which stop there, not the checks after them",
              [](Options& o, std::string_view) -> Applied {
                // Unlike --fail-slow, this leaves durations alone, so the times are shown only
                // when another option asks for them.
                o.end_slow = true;
                return {};
              }},
    OptionRow{OptionId::junit, "--junit", "", "PATH", false,
              "when the run ends, write a JUnit XML report to PATH\n(also XML_OUTPUT_FILE)",
              [](Options& o, std::string_view value) -> Applied {
                // An empty path is refused here, while the command line is read, and not when the
                // report is written after all tests have run.
                if (value.empty()) return std::unexpected(std::string("expected a file path"));
                o.junit = std::string(value);
                return {};
              }},
    OptionRow{OptionId::shard, "--shard", "", "K/N", false,
              "run only part K of N of the selected tests: those\nwhose number, counted from 0 in "
              "registry order,\nleaves K-1 when divided by N",
              [](Options& o, std::string_view value) -> Applied {
                // K counts from 1 but the tests count from 0: by the rule in the help text, "2/3"
                // runs the tests numbered 1, 4, 7 and so on. The shard is stored only when the
                // whole text parsed.
                auto shard = parse_shard(value);
                if (!shard) return std::unexpected(std::move(shard.error()));
                o.shard = *shard;
                return {};
              }},
    OptionRow{OptionId::json, "--json", "", "", false,
              "print one JSON object per event and line instead of\nthe console report; with "
              "--list, the list as JSON",
              [](Options& o, std::string_view) -> Applied {
                // Only sets its flag; that it cannot go with --quiet is stated in the conflicts
                // below, not checked here.
                o.json = true;
                return {};
              }},
    OptionRow{OptionId::help, "--help", "-h", "", false, "print this text and run nothing",
              [](Options& o, std::string_view) -> Applied {
                o.help = true;
                return {};
              }},
};

// Pairs of options that exclude each other. The first two write the same field with different
// values; the other two each ask for a different form of the report. A new pair only needs a row
// here, as the array takes its length from them.
constexpr std::array conflicts{
    OptionConflict{OptionId::ignored, OptionId::include_ignored},
    OptionConflict{OptionId::json, OptionId::quiet},
};

}  // namespace

// The span looks into a constant with static storage, so callers may keep it, and the names in it,
// for as long as the program runs.
std::span<const OptionRow> option_rows() { return option_table; }

// Searches by id and not by position, so rows may be reordered freely. The result is used
// unchecked, so a new OptionId must get its row together with its enumerator; with two rows for
// one id, the first would be found.
const OptionRow& option_row(OptionId id) {
  // Every OptionId has a row, so the search always finds one.
  return *std::ranges::find(option_table, id, &OptionRow::id);
}

// Gives the pairs as data; whoever reads the command line has to compare them with the options
// given.
std::span<const OptionConflict> option_conflicts() { return conflicts; }

}  // namespace harness::internal
