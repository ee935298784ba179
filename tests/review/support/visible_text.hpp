// Text from a tool made safe to show on a console and in report files: control characters become
// visible escapes, so that output can never move the cursor, recolour or clear the console.
#pragma once

#include <string>
#include <string_view>

namespace review {

// `text` is valid UTF-8 (as stdout_text gives it). Line feed and tab stay as they are; carriage
// return becomes \r, the other C0 controls and DEL \xHH, and the C1 controls (U+0080 to U+009F)
// \u00HH. A backslash stays a single backslash, so paths read as they are; an escape in the
// result is therefore only as unambiguous as the tool's own output.
std::string visible_controls(std::string_view text);

}  // namespace review
