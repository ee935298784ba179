// Command-line parsing: long options with a value either as the next argument or after '=',
// positional name filters, and '--' to end the options.
#include "harness/options.hpp"

#include <limits>
#include <vector>

#include "base/escape.hpp"
#include "options/option_suggestion.hpp"
#include "options/option_table.hpp"
#include "text/number.hpp"

namespace harness {
namespace {

using internal::OptionRow;

// Returns a pointer into the table behind option_rows(), or null for an unknown name.
// parse_command_line subtracts the table's start from it to get the row's position, so the loop
// has to bind by reference and not copy the row.
const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& option : internal::option_rows()) {
    if (name == option.long_name || (!option.short_name.empty() && name == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

std::string quoted(std::string_view text) { return base::quote_text(text, '\''); }

std::unexpected<CommandLineError> fault(std::string message) {
  return std::unexpected(CommandLineError{"error: " + std::move(message)});
}

}  // namespace

// Splits at the first '/'. K counts from 1 in the text and from 0 in the result, so "2/3" becomes
// index 1 of 3.
std::expected<Shard, std::string> parse_shard(std::string_view text) {
  const std::string_view expected = "expected K/N, whole numbers with 1 <= K <= N";
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::unexpected(std::string(expected));
  constexpr auto max = std::numeric_limits<std::size_t>::max();
  const auto part = internal::parse_whole_number(text.substr(0, slash), max);
  const auto count = internal::parse_whole_number(text.substr(slash + 1), max);
  // A number too large for any count says so; every other fault gets the form.
  for (const auto* number : {&part, &count}) {
    if (!number->has_value() && number->error().kind == internal::NumberError::Kind::too_large) {
      return std::unexpected(number->error().reason);
    }
  }
  // The two parse results are tested before they are dereferenced. Refusing K = 0 here keeps the
  // subtraction below from wrapping, and K > N also refuses N = 0.
  if (!part || !count || *part == 0 || *part > *count) return std::unexpected(std::string(expected));
  return Shard{static_cast<std::size_t>(*part - 1), static_cast<std::size_t>(*count)};
}

std::expected<Options, CommandLineError> parse_command_line(std::span<const std::string> args) {
  Options options;
  if (!args.empty()) options.program = args.front();

  const auto rows = internal::option_rows();
  // One flag for each table row, by position. The repeat check and the conflict check both read
  // it.
  std::vector<bool> seen(rows.size());
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" names nothing an option could mean, so it is taken as a filter like any text.
    if (options_ended || arg.size() < 2 || arg.front() != '-') {
      options.filters.emplace_back(arg);
      continue;
    }
    // Only the first "--" is consumed; a later one goes through the branch above and becomes a
    // filter.
    if (arg == "--") {
      options_ended = true;
      continue;
    }

    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      // The first '=' splits, so "--skip=a=b" gives the value "a=b". "--skip=" gives an empty
      // value, which the optional keeps apart from no value at all. Names with a single dash are
      // looked up whole.
      if (const auto equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        inline_value = arg.substr(equals + 1);
      }
    }

    const OptionRow* option = find_option(name);
    if (option == nullptr) {
      const auto meant = internal::suggested_option(name);
      return fault("unknown option " + quoted(name) +
                   (meant ? " (did you mean " + quoted(*meant) + "?)" : std::string()) +
                   "; see --help");
    }

    std::string_view value;
    if (!option->value_name.empty()) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: "--skip --list" makes "--list" the
        // value, and the loop does not see it as an option.
        value = args[++i];
      } else {
        return fault("option '" + std::string(option->long_name) + "' needs a value");
      }
    } else if (inline_value) {
      return fault("option '" + std::string(option->long_name) +
                   "' takes no value, but was given " + quoted(*inline_value));
    }

    // Valid only while find_option points into the same array as rows.
    const auto slot = static_cast<std::size_t>(option - rows.data());
    if (seen[slot] && !option->repeatable) {
      return fault("option '" + std::string(option->long_name) + "' was given more than once");
    }
    seen[slot] = true;

    // The row's function writes straight into options. On failure the partly filled options are
    // dropped and only the error is returned.
    if (auto applied = option->apply(options, value); !applied) {
      return fault("invalid value " + quoted(value) + " for option '" +
                   std::string(option->long_name) + "': " + applied.error());
    }
  }

  const auto was_seen = [&](internal::OptionId id) {
    return seen[static_cast<std::size_t>(&internal::option_row(id) - rows.data())];
  };
  // Checked after the loop, so the order of the two options on the command line does not matter.
  // The message names them in the order of the conflict row.
  for (const internal::OptionConflict& conflict : internal::option_conflicts()) {
    if (was_seen(conflict.first) && was_seen(conflict.second)) {
      return fault("options '" + std::string(internal::option_row(conflict.first).long_name) +
                   "' and '" + std::string(internal::option_row(conflict.second).long_name) +
                   "' cannot be used together");
    }
  }
  return options;
}

}  // namespace harness
