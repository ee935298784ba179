// stdout_text and stdout_contains_each: the one decoding of a run's standard output that the
// checks read, whole or searched as it is made.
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

// Output from this size on is checked, and the decoding of its ill-formed part searched, in
// pieces, on as many threads as there are processors up to four: where the processor has no wide
// check, text dense with characters beyond ASCII is checked at little more than a byte a cycle (a
// fifth of a second for 256 MiB on one thread), and the decoding goes at about two.
constexpr std::size_t pieces_from = std::size_t{16} << 20;
constexpr unsigned most_pieces = 4;

// Runs work(k) for each k below `count`, each on a thread of its own but the first, which this one
// runs; a thread that cannot be had is replaced by this one doing that work itself.
template <class Work>
void on_threads(unsigned count, const Work& work) {
  std::vector<std::jthread> threads;
  for (unsigned k = 1; k < count; ++k) {
    try {
      threads.emplace_back(work, k);
    } catch (const std::system_error&) {
      work(k);
    }
  }
  work(0);
}

unsigned pieces_for(std::size_t size) {
  return size < pieces_from ? 1U : std::clamp(std::thread::hardware_concurrency(), 1U, most_pieces);
}

std::size_t valid_prefix(std::string_view bytes) {
  const unsigned pieces = pieces_for(bytes.size());
  return pieces == 1 ? base::utf8_valid_prefix(bytes) : utf8_valid_prefix_in_pieces(bytes, pieces);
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
  if (kept > 0) std::memcpy(window.data(), before.data() + before.size() - kept, kept);
  while (!rest.empty() && !search.all_found()) {
    const std::size_t cut = rest.size() <= stdout_search_window
                                ? rest.size()
                                : base::utf8_lossy_cut(rest, stdout_search_window);
    const std::size_t made = base::decode_utf8_lossy_to(rest.substr(0, cut), window.data() + kept);
    search.search(std::string_view(window.data(), kept + made));
    rest.remove_prefix(cut);
    const std::size_t next_kept = std::min(overlap, kept + made);
    std::memmove(window.data(), window.data() + kept + made - next_kept, next_kept);
    kept = next_kept;
  }
}

}  // namespace

std::vector<bool> stdout_contains_each(const ToolRun& run,
                                       std::span<const std::string_view> parts) {
  const std::string_view bytes = run.stdout_bytes.view();
  return decoding_contains_each(bytes, parts, pieces_for(bytes.size()));
}

std::vector<bool> decoding_contains_each(std::string_view bytes,
                                         std::span<const std::string_view> parts, unsigned pieces) {
  const std::size_t valid = valid_prefix(bytes);
  const std::string_view before = bytes.substr(0, valid);
  const std::string_view rest = bytes.substr(valid);
  PartsSearch whole(parts);
  whole.search(before);
  if (rest.empty()) return std::move(whole).found();
  // A long decoding is made and searched in pieces at once. A piece's search begins a little
  // before its cut, so that it sees a part that began in the piece before: the last `overlap`
  // bytes of a decoding come from at most as many bytes of input, since none becomes less than
  // itself. What the pieces find together is what the whole holds.
  pieces = std::clamp(pieces, 1U, most_pieces);
  std::array<std::size_t, most_pieces + 1> cuts{};
  for (unsigned k = 1; k < pieces; ++k) {
    cuts[k] = std::max(cuts[k - 1], base::utf8_lossy_cut(rest, rest.size() / pieces * k));
  }
  cuts[pieces] = rest.size();
  std::vector<PartsSearch> searches(pieces, whole);
  on_threads(pieces, [&](unsigned k) {
    const std::size_t lead_in = std::min(cuts[k], searches[k].overlap());
    const std::size_t from = base::utf8_lossy_cut(rest, cuts[k] - lead_in);
    search_decoded(searches[k], from == 0 ? before : std::string_view(),
                   rest.substr(from, cuts[k + 1] - from));
  });
  std::vector<bool> found = std::move(whole).found();
  for (PartsSearch& search : searches) {
    const std::vector<bool> piece = std::move(search).found();
    for (std::size_t k = 0; k < found.size(); ++k) found[k] = found[k] || piece[k];
  }
  return found;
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
  on_threads(pieces, [&](unsigned k) {
    valid[k] = base::utf8_valid_prefix(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]));
  });
  for (unsigned k = 0; k < pieces; ++k) {
    if (valid[k] < cuts[k + 1] - cuts[k]) return cuts[k] + valid[k];
  }
  return bytes.size();
}

std::span<char> CapturedText::writable() {
  if (owned_.data() != text_.data() || owned_.size() != text_.size()) {
    owned_ = Bytes(text_);
    text_ = owned_.view();
  }
  return {owned_.data(), owned_.size()};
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
