// The harness's messages quote and cut text with the lowest layer's UTF-8 and escape forms.
#pragma once

#include "base/escape.hpp"
#include "base/utf8.hpp"

namespace harness::internal {

using base::append_hex_escape;
using base::quote_text;
using base::utf8_prefix;
using base::utf8_sequence_length;

}  // namespace harness::internal
