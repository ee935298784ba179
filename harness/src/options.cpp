// Command-line parsing: long options with a value either as the next argument or after '=',
// positional name filters, and '--' to end the options.
#include "harness/options.hpp"

#include <array>
#include <charconv>
#include <limits>

#include "text.hpp"

namespace harness {
namespace {

// The order must match the rows of option_table: parse_command_line marks an option as seen by its
// row's position but looks it up by the number of its id.
enum class OptionId : std::uint8_t {
  exact,
  skip,
  ignored,
  include_ignored,
  list,
  test_threads,
  nocapture,
  show_output,
  quiet,
  color,
  help,
};

struct OptionInfo {
  OptionId id;
  std::string_view long_name;
  std::string_view short_name;  // empty when there is none
  bool takes_value;
  // When false, a second use on the same command line is an error.
  bool repeatable;
};

// The length is written out and also sizes the array of seen options, so a new option needs an id,
// a row at the same place and a larger number here.
constexpr std::array<OptionInfo, 11> option_table{{
    {OptionId::exact, "--exact", "", false, false},
    {OptionId::skip, "--skip", "", true, true},
    {OptionId::ignored, "--ignored", "", false, false},
    {OptionId::include_ignored, "--include-ignored", "", false, false},
    {OptionId::list, "--list", "", false, false},
    {OptionId::test_threads, "--test-threads", "", true, false},
    {OptionId::nocapture, "--nocapture", "", false, false},
    {OptionId::show_output, "--show-output", "", false, false},
    {OptionId::quiet, "--quiet", "-q", false, false},
    {OptionId::color, "--color", "", true, false},
    {OptionId::help, "--help", "-h", false, false},
}};

// Names must match whole and in the same case; "--col" finds nothing. The result points into
// option_table, which lets the caller work out the row's number from it.
const OptionInfo* find_option(std::string_view name) {
  for (const OptionInfo& option : option_table) {
    // Most rows have no short name, and the emptiness check keeps an empty name from matching
    // them.
    if (name == option.long_name || (!option.short_name.empty() && name == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

std::string quoted(std::string_view text) { return internal::quote_text(text, '\''); }

std::unexpected<CommandLineError> fault(std::string message) {
  return std::unexpected(CommandLineError{"error: " + std::move(message)});
}

// The value is quoted through quote_text, while the option's name comes from the table and needs
// no such care.
std::unexpected<CommandLineError> invalid_value(std::string_view value, const OptionInfo& option,
                                                std::string_view reason) {
  return fault("invalid value " + quoted(value) + " for option '" + std::string(option.long_name) +
               "': " + std::string(reason));
}

// Applies one option with its value (empty for options without one) to the result.
std::expected<void, CommandLineError> apply(const OptionInfo& option, std::string_view value,
                                            Options& options) {
  switch (option.id) {
    case OptionId::exact:
      options.exact = true;
      break;
    case OptionId::skip:
      options.skip.emplace_back(value);
      break;
    case OptionId::ignored:
      // This and --include-ignored set the same field, so the later one would win;
      // parse_command_line refuses the pair once all arguments are read.
      options.ignored = IgnoredMode::only;
      break;
    case OptionId::include_ignored:
      options.ignored = IgnoredMode::include;
      break;
    case OptionId::list:
      options.list = true;
      break;
    case OptionId::test_threads: {
      // On failure the parser's reason is put into the error and test_threads keeps its former
      // value.
      auto count = parse_worker_count(value);
      if (!count) return invalid_value(value, option, count.error());
      options.test_threads = *count;
      break;
    }
    case OptionId::nocapture:
      options.nocapture = true;
      break;
    case OptionId::show_output:
      options.show_output = true;
      break;
    case OptionId::quiet:
      options.quiet = true;
      break;
    case OptionId::color:
      // The three words are matched exactly, so "Always" is refused.
      if (value == "auto") {
        options.color = ColorChoice::automatic;
      } else if (value == "always") {
        options.color = ColorChoice::always;
      } else if (value == "never") {
        options.color = ColorChoice::never;
      } else {
        return invalid_value(value, option, "expected auto, always or never");
      }
      break;
    case OptionId::help:
      options.help = true;
      break;
  }
  return {};
}

}  // namespace

// Takes digits alone: no sign, space or suffix. "8" gives 8, while "", "+8", "8x" and "0" all get
// the same message.
std::expected<std::size_t, std::string> parse_worker_count(std::string_view text) {
  const std::string_view expected = "expected a whole number greater than 0";
  if (text.empty()) return std::unexpected(std::string(expected));
  for (const char c : text) {
    if (c < '0' || c > '9') return std::unexpected(std::string(expected));
  }
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // Where size_t has 64 bits, 18446744073709551615 is still accepted and 18446744073709551616 ends
  // here. Since the digits were checked first, a long number with a letter in it is malformed, not
  // too large.
  if (error == std::errc::result_out_of_range) {
    return std::unexpected("the number is larger than " +
                           std::to_string(std::numeric_limits<std::size_t>::max()));
  }
  if (error != std::errc{} || end != text.data() + text.size() || count == 0) {
    return std::unexpected(std::string(expected));
  }
  return count;
}

std::expected<Options, CommandLineError> parse_command_line(std::span<const std::string> args) {
  Options options;
  // The first argument is the program's name and is never read as an option; the loop starts after
  // it and does not run when the list is empty.
  if (!args.empty()) options.program = args.front();

  std::array<bool, option_table.size()> seen{};
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" names nothing an option could mean, so it is taken as a filter like any text.
    if (options_ended || arg.size() < 2 || arg.front() != '-') {
      options.filters.emplace_back(arg);
      continue;
    }
    // Only the first "--" is swallowed; a second one meets the check above and becomes a filter.
    if (arg == "--") {
      options_ended = true;
      continue;
    }

    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    // Only long options are split, at the first '=': "--skip=a=b" gives the name "--skip" and the
    // value "a=b". "-q=x" is looked up whole and is unknown.
    if (arg.starts_with("--")) {
      if (const auto equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        inline_value = arg.substr(equals + 1);
      }
    }

    const OptionInfo* option = find_option(name);
    if (option == nullptr) return fault("unknown option " + quoted(name));

    std::string_view value;
    if (option->takes_value) {
      // An inline value counts even when it is empty, as in "--skip=", which is why it is an
      // optional and not just a text.
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so "--skip --list" skips tests by the
        // text "--list". Moving i on keeps it from being read again as an argument.
        value = args[++i];
      } else {
        return fault("option '" + std::string(option->long_name) + "' needs a value");
      }
    } else if (inline_value) {
      return fault("option '" + std::string(option->long_name) +
                   "' takes no value, but was given " + quoted(*inline_value));
    }

    const auto slot = static_cast<std::size_t>(option - option_table.data());
    // Checked before the option is applied, so a repeated one is refused even with the same value.
    if (seen[slot] && !option->repeatable) {
      return fault("option '" + std::string(option->long_name) + "' was given more than once");
    }
    seen[slot] = true;

    if (auto applied = apply(*option, value, options); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  }

  // Conflicts are judged after the loop, so the order of the two options does not matter.
  const auto was_seen = [&](OptionId id) { return seen[static_cast<std::size_t>(id)]; };
  if (was_seen(OptionId::ignored) && was_seen(OptionId::include_ignored)) {
    return fault("options '--ignored' and '--include-ignored' cannot be used together");
  }
  return options;
}

}  // namespace harness
