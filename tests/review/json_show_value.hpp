// How the harness's equality checks show a JSON value in a failure message: by its rendering, as
// in "actual:   Number(2)". The checks bring the two together; the reader knows no harness.
#pragma once

#include <string>

#include "json/json.hpp"

namespace json {

// In the value's namespace because harness::check_eq finds show_value by argument-dependent
// lookup.
inline std::string show_value(const Value& value) { return render(value); }

}  // namespace json
