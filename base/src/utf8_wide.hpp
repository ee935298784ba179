// The wide check of UTF-8: 64 bytes at a time with vector instructions where the processor has
// them, for the long stretches of text beyond ASCII that the byte-wise check is slow on.
#pragma once

#include <cstddef>
#include <string_view>

namespace base::detail {

struct WideRun {
  // The bytes from the start up to here are well-formed and end at a character boundary.
  std::size_t valid_to;
  // Where the byte-wise check should take over up to before the wide one may be tried again: the
  // end of the block in which the wide check saw an ill-formed sequence, or the end of the bytes.
  std::size_t checked_to;
};

// Checks `bytes` from `from`, which begins a well-formed sequence, in blocks of 64 bytes. Without
// vector instructions it checks nothing and leaves all the bytes to the byte-wise check:
// {from, bytes.size()}.
WideRun utf8_wide_run(std::string_view bytes, std::size_t from) noexcept;

// The block size: the wide check is worth trying on at least this many bytes.
inline constexpr std::size_t utf8_wide_block = 64;

}  // namespace base::detail
