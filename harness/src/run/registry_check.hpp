// The registry's check before anything runs: rows that the filters, the reports and the thread
// names could not tell apart, or that the reports would list in another order than the registry's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "harness/harness.hpp"

namespace harness::internal {

// Whether every report (console, --list, --json, JUnit) can show the name as it is, so that a
// name read from any of them selects the test again with --exact or --skip: no control character
// (C0, DEL, C1), nothing that is not well-formed UTF-8, and neither U+FFFE nor U+FFFF, which XML
// cannot hold.
bool name_shown_as_it_is(std::string_view name);

// The error line for the first of these that the registry has, or nothing: names that cannot be
// shown as they are, names that more than one row has, rows out of ascending byte order of their
// names. Null rows are left to fail on their own.
std::optional<std::string> registry_error(Registry registry);

}  // namespace harness::internal
