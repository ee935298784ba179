// The parser: one pass over the text with an explicit stack of open containers (never deeper
// than 127), so that no input can exhaust the call stack.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "chunked_stack.hpp"
#include "decimal.hpp"
#include "document.hpp"
#include "json/json.hpp"
#include "position.hpp"
#include "string_pool.hpp"

namespace json {
namespace {

using detail::Builder;
using detail::Node;

constexpr std::size_t max_depth = 127;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_whitespace(char c) noexcept {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes the UTF-8 form of `code` at `out` (room for four bytes) and returns the end.
char* write_utf8(char* out, std::uint32_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// The most bytes a decoded string is kept in the parser's scratch buffer before it moves to the
// tree: a longer one is decoded into the tree directly, so that it is never held twice.
constexpr std::size_t scratch_capacity = 4096;

static_assert(std::endian::native == std::endian::little, "the string scan reads words little-endian");

// Bytes that end the plain run of a string: the quote, the backslash and the control characters.
bool ends_plain_run(char c) noexcept {
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// The first byte in [p, end) that ends a plain run, or end. Eight bytes at a time: in each word
// the lowest flagged byte is a true match (false flags occur only above a true one).
const char* find_run_end(const char* p, const char* end) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t quote = word ^ (ones * '"');
    const std::uint64_t backslash = word ^ (ones * '\\');
    const std::uint64_t flags = (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                 ((word - ones * 0x20) & ~word)) &
                                highs;
    if (flags != 0) return p + std::countr_zero(flags) / 8;
    p += 8;
  }
  while (p != end && !ends_plain_run(*p)) ++p;
  return p;
}

struct PendingMember {
  const std::string_view* name;  // in the tree
  Node value;
};

struct Frame {
  bool object;
  std::size_t start;  // where the container's contents begin on its stack
};

// InPlace: whether the text is parsed in place (parse_in_place), its own bytes at `writable`.
// Each form is a build of its own, so that parse pays nothing for what parsing in place needs.
template <bool InPlace>
class Parser {
 public:
  // `writable`: the text's own bytes when it is parsed in place, else null.
  Parser(std::string_view text, char* writable, detail::Arena& arena)
      : text_(text), p_(text.data()), end_(text.data() + text.size()), arena_(arena),
        pool_(text.size()) {
    if constexpr (InPlace) place_.writable = writable;
    // Room for the usual nesting and for an object of a few dozen members, so that a small text
    // does not grow these step by step.
    frames_.reserve(16);
    members_.reserve(32);
  }

  bool run(Node& root);
  ParseError error() {
    if constexpr (InPlace) {
      if (place_.in_text) place_.decoded_spans.push_back(span_of(decoded_begin_, decoded_end_));
      return detail::error_at(code_, text_, offset_, place_.decoded_spans);
    } else {
      return detail::error_at(code_, text_, offset_);
    }
  }

 private:
  bool fail(ErrorCode code, const char* at) noexcept {
    code_ = code;
    offset_ = static_cast<std::size_t>(at - text_.data());
    return false;
  }
  bool fail_at_end(ErrorCode code) noexcept { return fail(code, end_); }

  // The place in the text's own bytes of `at`, a place in the text (parsing in place only).
  char* writable_at(const char* at) const noexcept {
    return place_.writable + (at - text_.data());
  }
  detail::TextSpan span_of(const char* begin, const char* end) const noexcept {
    return {static_cast<std::size_t>(begin - place_.writable),
            static_cast<std::size_t>(end - place_.writable)};
  }
  // Whether the last string read stays in the text.
  bool referred() const noexcept {
    if constexpr (InPlace) {
      return place_.referred;
    } else {
      return false;
    }
  }

  void skip_whitespace() noexcept {
    while (p_ != end_ && is_whitespace(*p_)) ++p_;
  }

  bool open(bool object);
  Node close_array();
  Node close_object();
  bool member_name();
  // Inlined where it is called: left to itself, GCC does not inline it into the class template's
  // callers, and a small report then takes about 5 % longer to parse (json_bench small_report).
  [[gnu::always_inline]] inline bool string(std::string_view& out);
  void start_decoded();
  void make_room(std::size_t size, const char* from);
  void append_decoded(const char* run, const char* run_end);
  bool escape();
  bool hex4(std::uint32_t& code);
  bool literal(std::string_view word);
  bool number(Node& out);

  std::string_view text_;
  const char* p_;
  const char* end_;
  detail::Arena& arena_;
  // Elements of the open arrays and members of the open objects, innermost last.
  detail::ChunkedStack<Node> elements_;
  std::vector<PendingMember> members_;
  std::vector<Frame> frames_;
  // The decoded text of the string being read, when it has escapes: in scratch_ while it is short,
  // else placed in the tree's arena, in room sized from the input left, which the rest of the
  // string cannot outgrow (an escape is never shorter than what it stands for).
  std::unique_ptr<char[]> scratch_;
  std::size_t scratch_size_ = 0;
  char* decoded_begin_ = nullptr;
  char* decoded_end_ = nullptr;
  char* decoded_limit_ = nullptr;
  char* room_ = nullptr;  // where the placed string's room begins, its length's room first
  bool placed_ = false;   // whether the last string read is in the arena already
  // Parsing in place, a string too long for the scratch buffer stays in the text: as it stands
  // when it has no escapes, else decoded over its own bytes (from its first byte on; the decoding
  // never overtakes the reading, since no escape is shorter than what it stands for).
  struct InPlaceState {
    char* writable = nullptr;             // the text's own bytes
    const char* string_begin = nullptr;  // the first byte of the string being read
    bool in_text = false;                // whether its decoding is being made in the text
    bool referred = false;               // whether the last string read stays in the text
    // The decoded strings' bytes in the text, which the position of a failure does not count.
    std::vector<detail::TextSpan> decoded_spans;
  };
  struct NotInPlace {};
  [[no_unique_address]] std::conditional_t<InPlace, InPlaceState, NotInPlace> place_;
  detail::StringPool pool_;
  ErrorCode code_ = ErrorCode::expected_value;
  std::size_t offset_ = 0;
};

template <bool InPlace>
bool Parser<InPlace>::run(Node& root) {
  Node value;
  for (;;) {
    // A value begins here.
    skip_whitespace();
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
    switch (*p_) {
      case '[':
        if (!open(false)) return false;
        skip_whitespace();
        if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_list);
        if (*p_ != ']') continue;  // the first element
        ++p_;
        frames_.pop_back();
        value = Builder::array(Builder::empty_array());
        break;
      case '{':
        if (!open(true)) return false;
        skip_whitespace();
        if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_object);
        if (*p_ != '}') {
          if (!member_name()) return false;
          continue;  // the first member's value
        }
        ++p_;
        frames_.pop_back();
        value = Builder::object(Builder::empty_object());
        break;
      case '"': {
        std::string_view s;
        if (!string(s)) return false;
        value = Builder::string(placed_      ? detail::store_placed_string(s)
                                : referred() ? detail::store_referred_string(s, arena_)
                                             : pool_.string(s, arena_));
        break;
      }
      case 't':
        if (!literal("true")) return false;
        value = Builder::boolean(true);
        break;
      case 'f':
        if (!literal("false")) return false;
        value = Builder::boolean(false);
        break;
      case 'n':
        if (!literal("null")) return false;
        value = Node();
        break;
      default:
        if (*p_ != '-' && !is_digit(*p_)) return fail(ErrorCode::expected_value, p_);
        if (!number(value)) return false;
        break;
    }

    // A value is complete: it goes to the innermost open container, which may close in turn.
    for (;;) {
      skip_whitespace();
      if (frames_.empty()) {
        if (p_ != end_) return fail(ErrorCode::trailing_characters, p_);
        root = value;
        return true;
      }
      if (!frames_.back().object) {
        elements_.push_back(value);
        if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_list);
        if (*p_ == ']') {
          ++p_;
          value = close_array();
          continue;
        }
        if (*p_ != ',') return fail(ErrorCode::expected_list_comma_or_end, p_);
        ++p_;
        skip_whitespace();
        if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
        if (*p_ == ']') return fail(ErrorCode::trailing_comma, p_);
        break;  // the next element
      }
      members_.back().value = value;
      if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_object);
      if (*p_ == '}') {
        ++p_;
        value = close_object();
        continue;
      }
      if (*p_ != ',') return fail(ErrorCode::expected_object_comma_or_end, p_);
      ++p_;
      skip_whitespace();
      if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
      if (*p_ == '}') return fail(ErrorCode::trailing_comma, p_);
      if (!member_name()) return false;
      break;  // the next member's value
    }
  }
}

template <bool InPlace>
bool Parser<InPlace>::open(bool object) {
  if (frames_.size() == max_depth) return fail(ErrorCode::recursion_limit_exceeded, p_);
  frames_.push_back(Frame{object, object ? members_.size() : elements_.size()});
  ++p_;
  return true;
}

template <bool InPlace>
Node Parser<InPlace>::close_array() {
  const std::size_t start = frames_.back().start;
  frames_.pop_back();
  // Sized exactly: the tree keeps no spare capacity.
  const std::size_t count = elements_.size() - start;
  Value* const elements = arena_.allocate<Value>(count);
  Value* at = elements;
  elements_.pop_from(start, [&at](const Node* run, std::size_t n) {
    for (const Node* const end = run + n; run != end; ++run) Builder::place(at++, *run);
  });
  return Builder::array(Builder::array_header(arena_, elements, count));
}

template <bool InPlace>
Node Parser<InPlace>::close_object() {
  const auto start = members_.begin() + static_cast<std::ptrdiff_t>(frames_.back().start);
  const auto end = members_.end();
  frames_.pop_back();
  const auto by_name = [](const PendingMember& a, const PendingMember& b) { return *a.name < *b.name; };
  // Texts often list members in order already; otherwise sort, keeping repeated names in text
  // order so that the last of them is the one kept.
  bool unique_and_sorted = true;
  for (auto it = start + 1; it < end; ++it) {
    if (!(*it[-1].name < *it->name)) {
      unique_and_sorted = false;
      break;
    }
  }
  std::size_t count = static_cast<std::size_t>(end - start);
  if (!unique_and_sorted) {
    std::stable_sort(start, end, by_name);
    count = 0;
    for (auto it = start; it < end; ++it) {
      if (it + 1 == end || *it[1].name != *it->name) ++count;
    }
  }
  Member* const members = arena_.allocate<Member>(count);
  Member* at = members;
  for (auto it = start; it < end; ++it) {
    if (!unique_and_sorted && it + 1 != end && *it[1].name == *it->name) {
      continue;  // a later one of the same name wins
    }
    Builder::place_member(at++, *it->name, it->value);
  }
  members_.erase(start, end);
  return Builder::object(Builder::object_header(arena_, members, count));
}

// At the first byte of a member name, after "{" or ",": the name and its colon.
template <bool InPlace>
bool Parser<InPlace>::member_name() {
  if (*p_ != '"') return fail(ErrorCode::key_must_be_a_string, p_);
  std::string_view name;
  if (!string(name)) return false;
  const std::string_view& stored =
      placed_ || referred() ? *arena_.create<std::string_view>(name) : pool_.name(name, arena_);
  skip_whitespace();
  if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_object);
  if (*p_ != ':') return fail(ErrorCode::expected_colon, p_);
  ++p_;
  members_.push_back(PendingMember{&stored, Node()});
  return true;
}

// At the opening quote. `out` is the string's text: a view into the input when the string has
// no escapes, else its decoding, in scratch_ (valid until the next string) or, when placed_ says
// so, in the arena with room for its stored length before it.
template <bool InPlace>
bool Parser<InPlace>::string(std::string_view& out) {
  ++p_;
  placed_ = false;
  const char* run = p_;
  if constexpr (InPlace) {
    place_.referred = false;
    place_.string_begin = run;
  }
  p_ = find_run_end(p_, end_);
  if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_string);
  if (*p_ == '"') {
    out = std::string_view(run, static_cast<std::size_t>(p_ - run));
    if constexpr (InPlace) place_.referred = out.size() > scratch_capacity;
    ++p_;
    return true;
  }
  start_decoded();
  append_decoded(run, p_);
  for (;;) {
    if (*p_ == '"') {
      ++p_;
      out = std::string_view(decoded_begin_, static_cast<std::size_t>(decoded_end_ - decoded_begin_));
      if (placed_) arena_.take_room(static_cast<std::size_t>(decoded_end_ - room_));
      if constexpr (InPlace) {
        if (place_.in_text) {
          place_.decoded_spans.push_back(span_of(decoded_begin_, decoded_end_));
          place_.in_text = false;
          place_.referred = true;
        }
      }
      return true;
    }
    if (*p_ != '\\') return fail(ErrorCode::control_character_while_parsing_string, p_);
    if (!escape()) return false;
    run = p_;
    p_ = find_run_end(p_, end_);
    append_decoded(run, p_);
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_string);
  }
}

template <bool InPlace>
void Parser<InPlace>::start_decoded() {
  if (!scratch_) {
    // No decoding is longer than the text, so a short text needs no more scratch than its size.
    scratch_size_ = std::min(text_.size(), scratch_capacity);
    scratch_ = std::make_unique_for_overwrite<char[]>(scratch_size_);
  }
  decoded_begin_ = decoded_end_ = scratch_.get();
  decoded_limit_ = decoded_begin_ + scratch_size_;
}

// Room for `size` more decoded bytes, whose input begins at `from`. Once the scratch buffer is
// too small the string moves to room in the arena for the most that it can decode to: what it
// has so far and one byte for each byte of input left.
template <bool InPlace>
void Parser<InPlace>::make_room(std::size_t size, const char* from) {
  if (static_cast<std::size_t>(decoded_limit_ - decoded_end_) >= size) return;
  const auto have = static_cast<std::size_t>(decoded_end_ - decoded_begin_);
  if constexpr (InPlace) {
    // What is decoded so far is no longer than the input it came from, so it fits before `from`,
    // and each later run or escape is written no further than where it is read.
    char* const begin = writable_at(place_.string_begin);
    std::memmove(begin, decoded_begin_, have);
    decoded_begin_ = begin;
    decoded_end_ = begin + have;
    decoded_limit_ = writable_at(end_);
    place_.in_text = true;
    return;
  }
  const std::size_t most = have + static_cast<std::size_t>(end_ - from);
  const std::size_t prefix = detail::length_prefix_size(most);
  room_ = arena_.room(prefix + most);
  std::memcpy(room_ + prefix, decoded_begin_, have);
  decoded_begin_ = room_ + prefix;
  decoded_end_ = decoded_begin_ + have;
  decoded_limit_ = decoded_begin_ + most;
  placed_ = true;
}

template <bool InPlace>
void Parser<InPlace>::append_decoded(const char* run, const char* run_end) {
  const auto size = static_cast<std::size_t>(run_end - run);
  make_room(size, run);
  if constexpr (InPlace) {
    std::memmove(decoded_end_, run, size);  // the two may overlap
  } else {
    std::memcpy(decoded_end_, run, size);
  }
  decoded_end_ += size;
}

// At a backslash inside a string: decodes one escape after the decoded text.
template <bool InPlace>
bool Parser<InPlace>::escape() {
  // An escape decodes to at most four bytes, and to no more than it takes of the input.
  make_room(std::min<std::size_t>(4, static_cast<std::size_t>(end_ - p_)), p_);
  ++p_;
  if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_string);
  char decoded;
  switch (*p_) {
    case '"': decoded = '"'; break;
    case '\\': decoded = '\\'; break;
    case '/': decoded = '/'; break;
    case 'b': decoded = '\b'; break;
    case 'f': decoded = '\f'; break;
    case 'n': decoded = '\n'; break;
    case 'r': decoded = '\r'; break;
    case 't': decoded = '\t'; break;
    case 'u': {
      ++p_;
      std::uint32_t code = 0;
      if (!hex4(code)) return false;
      if (code >= 0xDC00 && code <= 0xDFFF) {
        return fail(ErrorCode::lone_leading_surrogate_in_hex_escape, p_ - 1);
      }
      if (code >= 0xD800 && code <= 0xDBFF) {
        // A high surrogate stands only as the first half of a pair: \uD8xx\uDCxx.
        for (const char expected : {'\\', 'u'}) {
          if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_string);
          if (*p_ != expected) return fail(ErrorCode::unexpected_end_of_hex_escape, p_);
          ++p_;
        }
        std::uint32_t low = 0;
        if (!hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
          return fail(ErrorCode::lone_leading_surrogate_in_hex_escape, p_ - 1);
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      decoded_end_ = write_utf8(decoded_end_, code);
      return true;
    }
    default:
      return fail(ErrorCode::invalid_escape, p_);
  }
  *decoded_end_++ = decoded;
  ++p_;
  return true;
}

template <bool InPlace>
bool Parser<InPlace>::hex4(std::uint32_t& code) {
  for (int i = 0; i < 4; ++i) {
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_string);
    const int digit = hex_value(*p_);
    if (digit < 0) return fail(ErrorCode::invalid_escape, p_);
    code = code * 16 + static_cast<std::uint32_t>(digit);
    ++p_;
  }
  return true;
}

// At the first letter of true, false or null, which the caller has matched.
template <bool InPlace>
bool Parser<InPlace>::literal(std::string_view word) {
  ++p_;
  for (const char expected : word.substr(1)) {
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
    if (*p_ != expected) return fail(ErrorCode::expected_ident, p_);
    ++p_;
  }
  return true;
}

// At a minus sign or a digit. Integers keep their exact value when it fits; everything else is
// the correctly rounded double of the whole token.
template <bool InPlace>
bool Parser<InPlace>::number(Node& out) {
  const char* const start = p_;
  const bool negative = *p_ == '-';
  if (negative) {
    ++p_;
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
  }
  std::uint64_t magnitude = 0;
  bool too_big = false;
  if (*p_ == '0') {
    ++p_;
    if (p_ != end_ && is_digit(*p_)) return fail(ErrorCode::invalid_number, p_);
  } else if (is_digit(*p_)) {
    do {
      const auto digit = static_cast<std::uint64_t>(*p_ - '0');
      too_big |= __builtin_mul_overflow(magnitude, 10u, &magnitude);
      too_big |= __builtin_add_overflow(magnitude, digit, &magnitude);
      ++p_;
    } while (p_ != end_ && is_digit(*p_));
  } else {
    return fail(ErrorCode::invalid_number, p_);
  }

  bool integer = true;
  if (p_ != end_ && *p_ == '.') {
    integer = false;
    ++p_;
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
    if (!is_digit(*p_)) return fail(ErrorCode::invalid_number, p_);
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    integer = false;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail_at_end(ErrorCode::eof_while_parsing_value);
    if (!is_digit(*p_)) return fail(ErrorCode::invalid_number, p_);
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }

  if (integer && !too_big) {
    constexpr std::uint64_t int64_min_magnitude = std::uint64_t{1} << 63;
    if (!negative) {
      out = Builder::unsigned_integer(magnitude);
      return true;
    }
    if (magnitude != 0 && magnitude <= int64_min_magnitude) {
      // -(magnitude) without overflow, also for the magnitude of INT64_MIN.
      out = Builder::signed_integer(-static_cast<std::int64_t>(magnitude - 1) - 1);
      return true;
    }
    // Minus zero and negative integers beyond 64 bits fall through to floating point.
  }
  const auto value =
      detail::decimal_to_double(std::string_view(start, static_cast<std::size_t>(p_ - start)));
  if (!value) return fail(ErrorCode::number_out_of_range, p_ - 1);
  out = Builder::floating_point(*value);
  return true;
}

}  // namespace

namespace {

template <bool InPlace>
std::expected<Value, ParseError> parse_text(std::string_view text, char* writable) {
  Node root;
  std::unique_ptr<detail::Document> document;
  {
    // A tree takes about as much memory as its text, in its two regions together: each region's
    // first block is half the text, and a region that needs more doubles from there.
    auto owner = std::make_unique<detail::Document>(std::max<std::size_t>(text.size() / 2, 256));
    Parser<InPlace> parser(text, writable, owner->arena);
    if (!parser.run(root)) return std::unexpected(parser.error());
    document = std::move(owner);
  }
  switch (root.kind) {
    case Kind::string:
    case Kind::array:
    case Kind::object:
      document->root = Builder::value(root);
      return Builder::document(std::move(document));
    case Kind::null:
    case Kind::boolean:
    case Kind::number:
      break;
  }
  return Builder::value(root);
}

}  // namespace

std::expected<Value, ParseError> parse(std::string_view text) {
  return parse_text<false>(text, nullptr);
}

std::expected<Value, ParseError> parse_in_place(std::span<char> text) {
  return parse_text<true>(std::string_view(text.data(), text.size()), text.data());
}

}  // namespace json
