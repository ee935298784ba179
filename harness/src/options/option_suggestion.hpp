// What an unknown option was probably meant to be: the known option nearest to it in spelling,
// for the "did you mean" of the command line's error.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace harness::internal {

// How many insertions, deletions and substitutions of one byte, and swaps of two neighbouring
// bytes, turn `a` into `b` (Damerau-Levenshtein in its optimal-string-alignment form).
std::size_t edit_distance(std::string_view a, std::string_view b);

// The spelling of the option that `given` (an unknown option, without its "=value") most likely
// means, compared without regard to ASCII case: the nearest known spelling when it is at most a
// third of that spelling's letters away (so that a one-letter option is only ever matched
// whole); else the long option that `given` starts with ("--quiet-mode"); else the only long
// option that starts with what `given` has after its dashes, when that is two letters or more
// ("--incl"). Nothing when none of these fits.
std::optional<std::string_view> suggested_option(std::string_view given);

}  // namespace harness::internal
