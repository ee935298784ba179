// The JSON reader as the checks use it, with how the harness's equality checks show a value in a
// failure message: by its rendering, as in "actual:   Number(2)". The checks look fields up
// through JsonField, whose failed comparison also names the field in a note. The reader knows no
// harness.
#pragma once

#include <string>

#include "json/json.hpp"
#include "json_field.hpp"

namespace json {

// In the value's namespace because harness::check_eq finds show_value by argument-dependent
// lookup.
inline std::string show_value(const Value& value) { return render(value); }

}  // namespace json
