// The command line: every option in both of its forms, filters, and the one-line message of
// each kind of fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/options.hpp"

namespace {

using harness::ColorChoice;
using harness::IgnoredMode;
using harness::Options;
using harness::parse_command_line;

// Feeds argument vectors to parse_command_line and checks either the Options it returns or the
// message of its error. Most cases sit in two tables: an Accepted row pairs arguments with a
// predicate over the parsed result, a Rejected row pairs them with the complete error text. This
// helper puts a program path in front of the arguments, as the parser takes the first element as
// the program and reads options and filters from the second on. The cases share no state, since
// every row is parsed afresh, so rows can be added or moved freely.
std::vector<std::string> line(std::initializer_list<const char*> arguments) {
  // Without this element the first argument of a case would be taken as the program name:
  // line({"--exact"}) has to give two elements for --exact to be read as an option.
  std::vector<std::string> args{"/path/to/program"};
  // Each pointer is copied into a string up to its terminating NUL, so it must not be null. An
  // empty text stays as an element of its own, which the cases for empty filters need.
  for (const char* argument : arguments) args.emplace_back(argument);
  return args;
}

TEST(ParseCommandLine, DefaultsWhenGivenNothing) {
  const auto options = parse_command_line(line({}));
  // The assertion leaves the test on a parse error, because the reads through options-> below are
  // valid only when it holds a value. The streamed error() is evaluated only on failure, the one
  // state in which there is an error to read.
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->program, "/path/to/program");
  EXPECT_TRUE(options->filters.empty());
  EXPECT_TRUE(options->skip.empty());
  EXPECT_FALSE(options->exact);
  // Neither --ignored nor --include-ignored was given; those two flags move this one field to only
  // and include, so report is what is left when both are absent.
  EXPECT_EQ(options->ignored, IgnoredMode::report);
  EXPECT_FALSE(options->list);
  // False stands for "no count given". It cannot be mistaken for a count of zero, since the parser
  // refuses both '0' and '00'.
  EXPECT_FALSE(options->test_threads);
  EXPECT_FALSE(options->nocapture);
  EXPECT_FALSE(options->show_output);
  EXPECT_FALSE(options->quiet);
  // An explicit --color auto gives the same value, so this field does not tell whether the option
  // was given.
  EXPECT_EQ(options->color, ColorChoice::automatic);
  EXPECT_FALSE(options->help);
}

// The vector here lacks even the program name, so the parser must look at the size before it reads
// the first element. The result is a success with an empty program, not an error.
TEST(ParseCommandLine, AcceptsAnEmptyArgumentList) {
  const auto options = parse_command_line({});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->program, "");
}

struct Accepted {
  std::vector<std::string> args;
  // Each lambda has a type of its own, and std::function lets them share one array. The predicate
  // sees the Options only after parsing has succeeded, so it need not consider errors.
  std::function<bool(const Options&)> holds;
  // Printed when the row fails, as a predicate that returns false says nothing about which
  // arguments it was given.
  const char* what;
};

TEST(ParseCommandLine, AcceptsEveryOption) {
  // Options that take a value appear as two arguments and joined by '='. A shard is written
  // counting from 1 but stored counting from 0: --shard=3/4 gives Shard{2, 4}, and 1/1 gives
  // Shard{0, 1}. Leading zeros do not change a number, so 003/0004 is again Shard{2, 4}. The
  // --fail-slow row also requires durations to be set, whereas --end-slow must leave it unset.
  const Accepted cases[] = {
      {line({"--exact"}), [](const Options& o) { return o.exact; }, "--exact"},
      {line({"--skip", "prints"}),
       [](const Options& o) { return o.skip == std::vector<std::string>{"prints"}; }, "--skip X"},
      {line({"--skip=prints"}),
       [](const Options& o) { return o.skip == std::vector<std::string>{"prints"}; }, "--skip=X"},
      {line({"--skip", "a", "--skip=b", "--skip", "--exact"}),
       [](const Options& o) {
         // The separate form takes the next argument whatever it looks like: the third --skip
         // consumes "--exact" as its value, so exact stays false. Unlike options such as --color,
         // --skip may be repeated, and its values keep the order of the command line.
         return o.skip == std::vector<std::string>{"a", "b", "--exact"} && !o.exact;
       },
       "--skip repeated, value taken as it stands"},
      {line({"--skip="}), [](const Options& o) { return o.skip == std::vector<std::string>{""}; },
       "--skip with an empty value"},
      {line({"--ignored"}), [](const Options& o) { return o.ignored == IgnoredMode::only; },
       "--ignored"},
      {line({"--include-ignored"}),
       [](const Options& o) { return o.ignored == IgnoredMode::include; }, "--include-ignored"},
      {line({"--list"}), [](const Options& o) { return o.list; }, "--list"},
      {line({"--test-threads", "4"}), [](const Options& o) { return o.test_threads == 4U; },
       "--test-threads N"},
      {line({"--test-threads=1"}), [](const Options& o) { return o.test_threads == 1U; },
       "--test-threads=N"},
      {line({"--test-threads", "007"}), [](const Options& o) { return o.test_threads == 7U; },
       "leading zeros"},
      {line({"--nocapture"}), [](const Options& o) { return o.nocapture; }, "--nocapture"},
      {line({"--show-output"}), [](const Options& o) { return o.show_output; }, "--show-output"},
      {line({"-q"}), [](const Options& o) { return o.quiet; }, "-q"},
      {line({"--quiet"}), [](const Options& o) { return o.quiet; }, "--quiet"},
      {line({"--color", "always"}), [](const Options& o) { return o.color == ColorChoice::always; },
       "--color always"},
      {line({"--color=never"}), [](const Options& o) { return o.color == ColorChoice::never; },
       "--color=never"},
      {line({"--color", "auto"}),
       [](const Options& o) { return o.color == ColorChoice::automatic; }, "--color auto"},
      {line({"--durations"}), [](const Options& o) { return o.durations && !o.fail_slow; },
       "--durations"},
      {line({"--fail-slow"}), [](const Options& o) { return o.durations && o.fail_slow; },
       "--fail-slow implies --durations"},
      {line({"--end-slow"}),
       [](const Options& o) { return o.end_slow && !o.durations && !o.fail_slow; },
       "--end-slow"},
      {line({"--end-slow", "--fail-slow"}),
       [](const Options& o) { return o.end_slow && o.fail_slow; }, "--end-slow with --fail-slow"},
      {line({"--junit", "out/report.xml"}),
       [](const Options& o) { return o.junit == "out/report.xml"; }, "--junit PATH"},
      {line({"--junit=r.xml"}), [](const Options& o) { return o.junit == "r.xml"; },
       "--junit=PATH"},
      {line({"--json"}), [](const Options& o) { return o.json; }, "--json"},
      {line({"--json", "--list"}), [](const Options& o) { return o.json && o.list; },
       "--list --json"},
      {line({"--json", "--nocapture"}), [](const Options& o) { return o.json && o.nocapture; },
       "--json --nocapture"},
      {line({"--shard", "1/1"}),
       [](const Options& o) { return o.shard == harness::Shard{0, 1}; }, "--shard 1/1"},
      {line({"--shard=3/4"}),
       [](const Options& o) { return o.shard == harness::Shard{2, 4}; }, "--shard=3/4"},
      {line({"--shard", "01/02"}),
       [](const Options& o) { return o.shard == harness::Shard{0, 2}; }, "--shard with zeros"},
      {line({"--shard", "003/0004"}),
       [](const Options& o) { return o.shard == harness::Shard{2, 4}; }, "--shard with zeros"},
      {line({"-h"}), [](const Options& o) { return o.help; }, "-h"},
      {line({"--help"}), [](const Options& o) { return o.help; }, "--help"},
      {line({"json", "prompt"}),
       [](const Options& o) {
         return o.filters == std::vector<std::string>{"json", "prompt"};
       },
       "two filters"},
      {line({"json", "--exact", "review"}),
       [](const Options& o) {
         // An option between two filters does not end the filters, and --exact takes no value, so
         // "review" after it is still a filter.
         return o.exact && o.filters == std::vector<std::string>{"json", "review"};
       },
       "options among filters"},
      {line({"--", "--exact", "-q"}),
       [](const Options& o) {
         // Everything after "--" is a filter, even text that spells a known option, and the "--"
         // itself is not kept in the list.
         return !o.exact && !o.quiet && o.filters == std::vector<std::string>{"--exact", "-q"};
       },
       "-- ends the options"},
      {line({"-", ""}),
       [](const Options& o) {
         // A dash with nothing after it names no option, and the empty text is kept rather than
         // dropped, so the list has two elements.
         return o.filters == std::vector<std::string>{"-", ""};
       },
       "a lone dash and an empty text are filters"},
      {line({"--help", "--list", "--quiet"}),
       [](const Options& o) { return o.help && o.list && o.quiet; }, "several flags"},
  };
  for (const Accepted& c : cases) {
    const auto options = parse_command_line(c.args);
    // A row that fails to parse ends the whole test, because the next line dereferences the
    // result; the rows after it are then not tried. A predicate that fails below lets the loop go
    // on.
    ASSERT_TRUE(options) << c.what << ": " << options.error().message;
    EXPECT_TRUE(c.holds(*options)) << c.what;
  }
}

struct Rejected {
  std::vector<std::string> args;
  // The complete text with its "error: " prefix, compared for equality, so any change to the
  // parser's wording has to be repeated here.
  std::string message;
};

TEST(ParseCommandLine, RejectsEachFaultWithOneLineThatNamesIt) {
  // A long option is named without its '=' part, so --bogus=1 reports '--bogus', but a short one
  // has no such form and -q=1 is named whole. Both spellings count as one option: -q with --quiet
  // is a repeat, reported under the long name. Conflicting pairs are named in a fixed order,
  // whichever came first. A number of digits only that exceeds 18446744073709551615, the largest
  // unsigned 64-bit value, gets a message of its own, also as the N of a shard. Asking for --help
  // does not excuse a later fault.
  const Rejected cases[] = {
      {line({"--bogus"}), "error: unknown option '--bogus'; see --help"},
      {line({"--bogus=1"}), "error: unknown option '--bogus'; see --help"},
      {line({"-x"}), "error: unknown option '-x'; see --help"},
      {line({"-qh"}), "error: unknown option '-qh'; see --help"},
      {line({"-q=1"}), "error: unknown option '-q=1'; see --help"},
      {line({"--Exact"}), "error: unknown option '--Exact' (did you mean '--exact'?); see --help"},
      {line({"--bad\nname"}), "error: unknown option '--bad\\nname'; see --help"},
      {line({"--test-thread", "4"}),
       "error: unknown option '--test-thread' (did you mean '--test-threads'?); see --help"},
      {line({"--test-thread=4"}),
       "error: unknown option '--test-thread' (did you mean '--test-threads'?); see --help"},
      {line({"--jsno"}), "error: unknown option '--jsno' (did you mean '--json'?); see --help"},
      {line({"--skip"}), "error: option '--skip' needs a value"},
      {line({"--test-threads"}), "error: option '--test-threads' needs a value"},
      {line({"--color"}), "error: option '--color' needs a value"},
      {line({"--exact=yes"}), "error: option '--exact' takes no value, but was given 'yes'"},
      {line({"--list="}), "error: option '--list' takes no value, but was given ''"},
      {line({"--help=me"}), "error: option '--help' takes no value, but was given 'me'"},
      {line({"--exact", "--exact"}), "error: option '--exact' was given more than once"},
      {line({"-q", "--quiet"}), "error: option '--quiet' was given more than once"},
      {line({"--test-threads", "1", "--test-threads=2"}),
       "error: option '--test-threads' was given more than once"},
      {line({"--color", "never", "--color", "never"}),
       "error: option '--color' was given more than once"},
      {line({"--ignored", "--ignored"}), "error: option '--ignored' was given more than once"},
      {line({"--test-threads", "0"}),
       "error: invalid value '0' for option '--test-threads': expected a whole number greater "
       "than 0"},
      {line({"--test-threads", "two"}),
       "error: invalid value 'two' for option '--test-threads': expected a whole number greater "
       "than 0"},
      {line({"--test-threads", "-1"}),
       "error: invalid value '-1' for option '--test-threads': expected a whole number greater "
       "than 0"},
      {line({"--test-threads", "+2"}),
       "error: invalid value '+2' for option '--test-threads': expected a whole number greater "
       "than 0"},
      {line({"--test-threads", " 2"}),
       "error: invalid value ' 2' for option '--test-threads': expected a whole number greater "
       "than 0"},
      {line({"--test-threads="}),
       "error: invalid value '' for option '--test-threads': expected a whole number greater "
       "than 0"},
      {line({"--test-threads", "99999999999999999999999"}),
       "error: invalid value '99999999999999999999999' for option '--test-threads': the number "
       "is larger than 18446744073709551615"},
      {line({"--color", "blue"}),
       "error: invalid value 'blue' for option '--color': expected auto, always or never"},
      {line({"--color=ALWAYS"}),
       "error: invalid value 'ALWAYS' for option '--color': expected auto, always or never"},
      {line({"--ignored", "--include-ignored"}),
       "error: options '--ignored' and '--include-ignored' cannot be used together"},
      {line({"--include-ignored", "x", "--ignored"}),
       "error: options '--ignored' and '--include-ignored' cannot be used together"},
      {line({"--help", "--bogus"}), "error: unknown option '--bogus'; see --help"},
      {line({"--junit"}), "error: option '--junit' needs a value"},
      {line({"--junit="}), "error: invalid value '' for option '--junit': expected a file path"},
      {line({"--json=yes"}), "error: option '--json' takes no value, but was given 'yes'"},
      {line({"--json", "--quiet"}),
       "error: options '--json' and '--quiet' cannot be used together"},
      {line({"-q", "--json"}), "error: options '--json' and '--quiet' cannot be used together"},
      {line({"--durations", "--durations"}),
       "error: option '--durations' was given more than once"},
      {line({"--shard"}), "error: option '--shard' needs a value"},
      {line({"--shard", "0/2"}),
       "error: invalid value '0/2' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "3/2"}),
       "error: invalid value '3/2' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "1/0"}),
       "error: invalid value '1/0' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "2"}),
       "error: invalid value '2' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "1/2/3"}),
       "error: invalid value '1/2/3' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", " 1/2"}),
       "error: invalid value ' 1/2' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "00/2"}),
       "error: invalid value '00/2' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "1/+2"}),
       "error: invalid value '1/+2' for option '--shard': expected K/N, whole numbers with 1 <= K "
       "<= N"},
      {line({"--shard", "1/99999999999999999999999"}),
       "error: invalid value '1/99999999999999999999999' for option '--shard': the number is "
       "larger than 18446744073709551615"},
      {line({"--test-threads", "00"}),
       "error: invalid value '00' for option '--test-threads': expected a whole number greater "
       "than 0"},
  };
  for (const Rejected& c : cases) {
    const auto options = parse_command_line(c.args);
    // error() may be read only when there is no value, so a row that is wrongly accepted has to
    // end the test here.
    ASSERT_FALSE(options) << c.message;
    // This check does not end the row, so a message that differs is still tested for a line break
    // below.
    EXPECT_EQ(options.error().message, c.message);
    // Equality alone would let through a row whose expected text itself holds a raw line break.
    // The argument "--bad\nname" contains a real one, and its message must show a backslash and an
    // n instead.
    EXPECT_EQ(options.error().message.find('\n'), std::string::npos) << c.message;
  }
}

}  // namespace
