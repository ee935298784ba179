// Numbers as the harness reads and writes them: whole numbers from its command line and settings,
// through one parser, so that every number is taken by the same rules and too large a one is
// refused in the same words; and seconds as the reports write them, through one formatter, each
// report choosing its number of decimals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace harness::internal {

struct NumberError {
  enum class Kind : std::uint8_t { malformed, too_large };
  Kind kind = Kind::malformed;
  // "expected a whole number", or "the number is larger than MAX". A caller with a better word
  // for a malformed text of its own (what range it wants, what form around the number) uses that.
  std::string reason;
};

// A decimal value of ASCII digits only: no sign, no spaces, no base prefix, at least one digit.
// Leading zeros are taken ("00" is 0, "007" is 7). A value above `max` is refused, however many
// digits it has.
std::expected<std::uint64_t, NumberError> parse_whole_number(std::string_view text,
                                                             std::uint64_t max);

// A count of workers or of shards: a whole number greater than 0. The error says what is wrong
// with the text, for a message that names where the text came from.
std::expected<std::size_t, std::string> parse_count(std::string_view text);

// Seconds in fixed notation with the given number of decimals, the same on every platform, e.g.
// "0.52".
std::string format_seconds(double seconds, int decimals);

}  // namespace harness::internal
