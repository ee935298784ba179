// The line and column of a parse failure, counted where the failure is raised.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "json/json.hpp"

namespace json::detail {

// A fault at byte `offset` of `text`: its line from 1 and its column in bytes from 1, the faulty
// byte included. At offset == text.size() (the end of the text) the column is the number of bytes
// of the last line, so an empty text gives line 1, column 0.
ParseError error_at(ErrorCode code, std::string_view text, std::size_t offset) noexcept;

// Bytes [begin, end) of a text.
struct TextSpan {
  std::size_t begin;
  std::size_t end;
};

// The same for a text parsed in place, in which `decoded` (in order, all before `offset`) hold
// strings decoded over their own bytes: a decoding may hold line feeds where the text had none (a
// string holds no raw line feed), so they are not counted.
ParseError error_at(ErrorCode code, std::string_view text, std::size_t offset,
                    std::span<const TextSpan> decoded) noexcept;

}  // namespace json::detail
