// Fuzz target for the harness's command line. The bytes, split at each NUL, are the arguments
// (the program's path first). Whatever they are, parsing ends with options or with a one-line
// "error: " message in valid UTF-8; and accepted options, written back as a command line in one
// plain form, parse to the same options again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "harness/options.hpp"
#include "utf8_valid.hpp"

namespace {

// Turns the fuzzer's bytes into arguments, parses them twice and traps on a broken rule, which the
// fuzzer records as a crash with that input. A rejected command line has its message checked and
// ends there. An accepted one has its options checked for contradictions, is written back as
// arguments and is parsed a third time, and the result must equal the first field by field.
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  __builtin_trap();
}

// Empty arguments are kept: "a", NUL, "b" gives two arguments, and "a" with a trailing NUL gives
// "a" and an empty one.
std::vector<std::string> split_arguments(std::string_view bytes) {
  std::vector<std::string> args;
  if (bytes.empty()) return args;  // no program path at all
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find('\0', start);
    // At the last argument end is npos, and substr cuts the oversized length to what is left.
    args.emplace_back(bytes.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return args;
}

// The options as a command line: each option spelt out once, every value as the argument after
// its option, and the filters after "--" so that none is read as an option.
std::vector<std::string> command_line_of(const harness::Options& options) {
  std::vector<std::string> args{options.program};
  if (options.exact) args.emplace_back("--exact");
  for (const std::string& skip : options.skip) {
    args.emplace_back("--skip");
    args.push_back(skip);
  }
  // Any other mode writes nothing, so it survives the round trip only if the parser yields it when
  // neither option is given.
  if (options.ignored == harness::IgnoredMode::only) args.emplace_back("--ignored");
  if (options.ignored == harness::IgnoredMode::include) args.emplace_back("--include-ignored");
  if (options.list) args.emplace_back("--list");
  if (options.test_threads) {
    args.emplace_back("--test-threads");
    args.push_back(std::to_string(*options.test_threads));
  }
  if (options.nocapture) args.emplace_back("--nocapture");
  if (options.show_output) args.emplace_back("--show-output");
  if (options.quiet) args.emplace_back("--quiet");
  // Here the value shares one argument with its option, joined by an equals sign.
  if (options.color == harness::ColorChoice::always) args.emplace_back("--color=always");
  if (options.color == harness::ColorChoice::never) args.emplace_back("--color=never");
  // Only --fail-slow is written when both are set, so parsing it must turn durations on again or
  // the round trip fails.
  if (options.fail_slow) {
    args.emplace_back("--fail-slow");
  } else if (options.durations) {
    args.emplace_back("--durations");
  }
  if (options.end_slow) args.emplace_back("--end-slow");
  if (options.junit) {
    args.emplace_back("--junit");
    args.push_back(*options.junit);
  }
  if (options.json) args.emplace_back("--json");
  if (options.shard) {
    args.emplace_back("--shard");
    // The index counts from 0 in the options but from 1 on the command line: index 0 of 3 is
    // written as "1/3".
    args.push_back(std::to_string(options.shard->index + 1) + "/" +
                   std::to_string(options.shard->count));
  }
  if (options.help) args.emplace_back("--help");
  args.emplace_back("--");
  args.insert(args.end(), options.filters.begin(), options.filters.end());
  return args;
}

// A new option has to be added both here and in command_line_of. If it is missing here, a
// difference in it goes unnoticed; if it is missing only there, a set value is lost in the round
// trip and reported.
bool same(const harness::Options& a, const harness::Options& b) {
  return a.program == b.program && a.filters == b.filters && a.skip == b.skip &&
         a.exact == b.exact && a.ignored == b.ignored && a.list == b.list &&
         a.test_threads == b.test_threads && a.nocapture == b.nocapture &&
         a.show_output == b.show_output && a.quiet == b.quiet && a.color == b.color &&
         a.durations == b.durations && a.fail_slow == b.fail_slow && a.end_slow == b.end_slow &&
         a.junit == b.junit &&
         a.json == b.json && a.shard == b.shard && a.help == b.help;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args =
      split_arguments(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto parsed = harness::parse_command_line(args);
  // The second parse gets the same arguments, so a result that depends on anything left over from
  // the first shows up as a difference.
  const auto again = harness::parse_command_line(args);
  if (parsed.has_value() != again.has_value()) broken("two parses of one command line disagree");
  // Both parses have the same outcome from here on, so the error of the second can be read as
  // well.
  if (!parsed) {
    const std::string& message = parsed.error().message;
    if (message != again.error().message) broken("two failures of one command line disagree");
    if (!message.starts_with("error: ")) broken("message does not begin with \"error: \"");
    if (message.find_first_of("\r\n") != std::string::npos) broken("message is not one line");
    if (!fuzz::is_valid_utf8(message)) broken("message is not valid UTF-8");
    return 0;
  }
  if (!same(*parsed, *again)) broken("two parses of one command line disagree");
  if (!args.empty() && parsed->program != args.front()) broken("program path changed");
  // With no arguments, size() - 1 would wrap round to a huge number and the filter check below
  // could not fail.
  const std::size_t after_program = args.empty() ? 0 : args.size() - 1;
  if (parsed->filters.size() > after_program) broken("more filters than arguments");
  if (parsed->test_threads && *parsed->test_threads == 0) broken("zero workers accepted");
  // This also rules out a count of 0, as no index is below it. With a count of 3, index 2 is the
  // last accepted.
  if (parsed->shard && parsed->shard->index >= parsed->shard->count) broken("shard out of range");
  if (parsed->json && parsed->quiet) broken("--json and --quiet accepted together");
  if (parsed->fail_slow && !parsed->durations) broken("--fail-slow without durations");
  const auto reparsed = harness::parse_command_line(command_line_of(*parsed));
  // This must come before the comparison, which reads the reparsed options.
  if (!reparsed) broken("written-back command line rejected");
  if (!same(*parsed, *reparsed)) broken("written-back command line parses differently");
  return 0;
}
