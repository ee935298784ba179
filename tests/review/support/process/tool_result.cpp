// stdout_text: the one decoding of a run's standard output that the checks read.
#include "support/process/tool_result.hpp"

#include <cstring>
#include <span>
#include <utility>

#include "base/utf8.hpp"

namespace review {

namespace {

// The decoding of output whose first `valid` bytes are well-formed and the next one is not, in
// capture memory (which asks for huge pages when it is big) sized once for the longest decoding.
CapturedText decoded(std::string_view bytes, std::size_t valid) {
  const std::string_view rest = bytes.substr(valid);
  Bytes text;
  const std::span<char> room = text.spare(valid + base::utf8_lossy_room(rest.size()));
  std::memcpy(room.data(), bytes.data(), valid);
  text.commit(valid + base::decode_utf8_lossy_to(rest, room.data() + valid));
  return CapturedText(std::move(text));
}

}  // namespace

CapturedText stdout_text(const ToolRun& run) {
  const std::string_view bytes = run.stdout_bytes.view();
  const std::size_t valid = base::utf8_valid_prefix(bytes);
  if (valid == bytes.size()) return CapturedText(bytes);
  return decoded(bytes, valid);
}

CapturedText stdout_text(ToolRun&& run) {
  const std::string_view bytes = run.stdout_bytes.view();
  const std::size_t valid = base::utf8_valid_prefix(bytes);
  if (valid == bytes.size()) return CapturedText(std::move(run.stdout_bytes));
  return decoded(bytes, valid);
}

}  // namespace review
