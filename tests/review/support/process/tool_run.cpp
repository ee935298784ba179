// stdout_text: the one decoding of a run's standard output that the checks read.
#include "support/process/tool_run.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf8.hpp"

namespace review {

namespace {

// Output from this size on is checked in pieces, on as many threads as there are processors up to
// four: text dense with characters beyond ASCII is checked at little more than a byte a cycle, a
// fifth of a second for 256 MiB on one thread, which reading the output does not take.
constexpr std::size_t pieces_from = std::size_t{16} << 20;
constexpr unsigned most_pieces = 4;

std::size_t valid_prefix(std::string_view bytes) {
  if (bytes.size() < pieces_from) return base::utf8_valid_prefix(bytes);
  return utf8_valid_prefix_in_pieces(bytes,
                                     std::clamp(std::thread::hardware_concurrency(), 1U, most_pieces));
}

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

// A search for several parts over text that comes in consecutive pieces: each piece is searched
// together with the end of the text before it, long enough to hold a part that began there.
class PartsSearch {
 public:
  explicit PartsSearch(std::span<const std::string_view> parts)
      : parts_(parts), found_(parts.size(), false) {
    for (const std::string_view part : parts) overlap_ = std::max(overlap_, part.size());
    if (overlap_ > 0) --overlap_;
  }

  // Searches `text`, which follows the text searched so far, on its own.
  void search(std::string_view text) {
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      if (!found_[k] && text.contains(parts_[k])) found_[k] = true;
    }
  }
  bool all_found() const { return std::find(found_.begin(), found_.end(), false) == found_.end(); }
  std::size_t overlap() const { return overlap_; }
  std::vector<bool> found() && { return std::move(found_); }

 private:
  std::span<const std::string_view> parts_;
  std::vector<bool> found_;
  std::size_t overlap_ = 0;  // the longest part but one byte
};

// Searches the decoding of `rest`, which follows `before` (searched already), a window at a time:
// each window is decoded after the last bytes of the text before it, and the two searched as one.
void search_decoded(PartsSearch& search, std::string_view before, std::string_view rest) {
  const std::size_t overlap = search.overlap();
  std::vector<char> window(overlap + base::utf8_lossy_room(stdout_search_window + 3));
  std::size_t kept = std::min(overlap, before.size());
  std::memcpy(window.data(), before.data() + before.size() - kept, kept);
  while (!rest.empty() && !search.all_found()) {
    const std::size_t cut =
        rest.size() <= stdout_search_window ? rest.size() : base::utf8_lossy_cut(rest, stdout_search_window);
    const std::size_t made = base::decode_utf8_lossy_to(rest.substr(0, cut), window.data() + kept);
    search.search(std::string_view(window.data(), kept + made));
    rest.remove_prefix(cut);
    const std::size_t next_kept = std::min(overlap, kept + made);
    std::memmove(window.data(), window.data() + kept + made - next_kept, next_kept);
    kept = next_kept;
  }
}

}  // namespace

std::vector<bool> stdout_contains_each(const ToolRun& run, std::span<const std::string_view> parts) {
  const std::string_view bytes = run.stdout_bytes.view();
  const std::size_t valid = valid_prefix(bytes);
  PartsSearch search(parts);
  search.search(bytes.substr(0, valid));
  if (valid < bytes.size()) search_decoded(search, bytes.substr(0, valid), bytes.substr(valid));
  return std::move(search).found();
}

std::size_t utf8_valid_prefix_in_pieces(std::string_view bytes, unsigned pieces) {
  pieces = std::clamp(pieces, 1U, most_pieces);
  // Each cut falls before a byte that is no continuation byte, so no well-formed sequence spans
  // it, and an ill-formed one is found at the same byte in its piece as in the whole.
  std::array<std::size_t, most_pieces + 1> cuts{};
  for (unsigned k = 1; k < pieces; ++k) {
    cuts[k] = std::max(cuts[k - 1], base::utf8_prefix(bytes, bytes.size() / pieces * k).size());
  }
  cuts[pieces] = bytes.size();
  std::array<std::size_t, most_pieces> valid{};
  const auto check = [&](unsigned k) {
    valid[k] = base::utf8_valid_prefix(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]));
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned k = 1; k < pieces; ++k) {
      try {
        threads.emplace_back(check, k);
      } catch (const std::system_error&) {
        check(k);  // no thread to be had: this one checks the piece itself
      }
    }
    check(0);
  }
  for (unsigned k = 0; k < pieces; ++k) {
    if (valid[k] < cuts[k + 1] - cuts[k]) return cuts[k] + valid[k];
  }
  return bytes.size();
}

CapturedText stdout_text(const ToolRun& run) {
  const std::string_view bytes = run.stdout_bytes.view();
  const std::size_t valid = valid_prefix(bytes);
  if (valid == bytes.size()) return CapturedText(bytes);
  return decoded(bytes, valid);
}

CapturedText stdout_text(ToolRun&& run) {
  const std::string_view bytes = run.stdout_bytes.view();
  const std::size_t valid = valid_prefix(bytes);
  if (valid == bytes.size()) return CapturedText(std::move(run.stdout_bytes));
  return decoded(bytes, valid);
}

}  // namespace review
