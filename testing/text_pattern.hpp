// Patterns for the parts of a report that change from run to run (a time taken, mostly), matched
// without <regex>: instantiating std::regex costs seconds of compile time in every test target that
// uses it, in every build. A pattern is a small subset of regular-expression syntax:
//   c          any other character stands for itself
//   \c         the character c itself: \. \( \) \[ \| \\ ... (no classes such as \d)
//   .          any character
//   [a-z0-9_]  one of the characters and ranges; [^...] one that is none of them
//   (...)      a group
//   x? x* x+ x{n} x{n,} x{n,m}   a quantifier after a character, '.', a class or a group
//   ^          at the very start of a pattern: only at the start of the text
// There is no alternation. Quantifiers are greedy and backtrack as std::regex's do, so a search
// finds the leftmost match and, among those, the one std::regex would. A malformed pattern fails
// the test that uses it.
#pragma once

#include <gtest/gtest.h>

#include <bitset>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

namespace detail {

struct Item {
  std::bitset<256> chars;    // the characters a character, '.' or class item stands for
  std::vector<Item> group;   // a group's items; empty for a character item
  bool is_group = false;
  std::size_t min = 1;
  std::size_t max = 1;
};

struct Parsed {
  std::vector<Item> items;
  bool anchored = false;
  std::string error;  // empty when the pattern is well formed
};

inline std::size_t byte(char c) { return static_cast<unsigned char>(c); }

class Parser {
 public:
  explicit Parser(std::string_view pattern) : pattern_(pattern) {}

  Parsed parse() {
    Parsed parsed;
    if (pattern_.starts_with('^')) {
      parsed.anchored = true;
      at_ = 1;
    }
    parsed.items = sequence(false);
    parsed.error = error_;
    return parsed;
  }

 private:
  std::vector<Item> sequence(bool in_group) {
    std::vector<Item> items;
    while (error_.empty() && at_ < pattern_.size()) {
      const char c = pattern_[at_];
      if (c == ')') {
        if (!in_group) fail("an unopened ')'");
        return items;
      }
      Item item;
      ++at_;
      if (c == '(') {
        item.is_group = true;
        item.group = sequence(true);
        if (at_ >= pattern_.size()) fail("an unclosed '('");
        ++at_;
      } else if (c == '[') {
        item.chars = char_class();
      } else if (c == '.') {
        item.chars.set();
      } else if (c == '\\') {
        if (at_ >= pattern_.size()) fail("a '\\' at the end");
        else item.chars.set(byte(pattern_[at_++]));
      } else if (c == '?' || c == '*' || c == '+' || c == '{') {
        fail("a quantifier with nothing before it");
      } else {
        item.chars.set(byte(c));
      }
      quantifier(item);
      items.push_back(std::move(item));
    }
    if (in_group && error_.empty()) fail("an unclosed '('");
    return items;
  }

  std::bitset<256> char_class() {
    std::bitset<256> chars;
    const bool negated = at_ < pattern_.size() && pattern_[at_] == '^';
    if (negated) ++at_;
    while (at_ < pattern_.size() && pattern_[at_] != ']') {
      char low = pattern_[at_++];
      if (low == '\\' && at_ < pattern_.size()) low = pattern_[at_++];
      char high = low;
      if (at_ + 1 < pattern_.size() && pattern_[at_] == '-' && pattern_[at_ + 1] != ']') {
        high = pattern_[at_ + 1];
        at_ += 2;
        if (high == '\\' && at_ < pattern_.size()) high = pattern_[at_++];
      }
      if (byte(high) < byte(low)) fail("a range that runs backwards");
      for (std::size_t b = byte(low); b <= byte(high); ++b) chars.set(b);
    }
    if (at_ >= pattern_.size()) {
      fail("an unclosed '['");
      return chars;
    }
    ++at_;  // the ']'
    return negated ? ~chars : chars;
  }

  void quantifier(Item& item) {
    if (at_ >= pattern_.size()) return;
    constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
    switch (pattern_[at_]) {
      case '?':
        item.min = 0;
        item.max = 1;
        break;
      case '*':
        item.min = 0;
        item.max = unbounded;
        break;
      case '+':
        item.min = 1;
        item.max = unbounded;
        break;
      case '{': {
        ++at_;
        item.min = number();
        item.max = item.min;
        if (at_ < pattern_.size() && pattern_[at_] == ',') {
          ++at_;
          item.max = at_ < pattern_.size() && pattern_[at_] == '}' ? unbounded : number();
        }
        if (at_ >= pattern_.size() || pattern_[at_] != '}' || item.max < item.min) {
          fail("a malformed {n,m}");
        }
        break;
      }
      default: return;
    }
    ++at_;
  }

  std::size_t number() {
    const std::size_t start = at_;
    std::size_t value = 0;
    while (at_ < pattern_.size() && pattern_[at_] >= '0' && pattern_[at_] <= '9') {
      value = value * 10 + static_cast<std::size_t>(pattern_[at_++] - '0');
    }
    if (at_ == start) fail("a {n,m} without its number");
    return value;
  }

  void fail(const char* what) {
    if (error_.empty()) {
      error_ = std::string("the pattern has ") + what + " at offset " + std::to_string(at_) +
               ": " + std::string(pattern_);
    }
  }

  std::string_view pattern_;
  std::size_t at_ = 0;
  std::string error_;
};

using Next = std::function<bool(std::size_t)>;

// Matches items[index...] at `at`, then asks `next` whether the rest matches from where they end.
inline bool match_items(const std::vector<Item>& items, std::size_t index, std::string_view text,
                        std::size_t at, const Next& next);

// The item matched `done` times so far, ending at `at`: one more time if it may (greedy), else the
// items after it.
inline bool match_repeat(const std::vector<Item>& items, std::size_t index, std::size_t done,
                         std::string_view text, std::size_t at, const Next& next) {
  const Item& item = items[index];
  const auto after = [&](std::size_t end) {
    return match_items(items, index + 1, text, end, next);
  };
  if (!item.is_group) {
    std::size_t count = 0;
    while (count < item.max && at + count < text.size() &&
           item.chars.test(byte(text[at + count]))) {
      ++count;
    }
    for (std::size_t k = count + 1; k-- > item.min;) {
      if (after(at + k)) return true;
    }
    return false;
  }
  if (done < item.max) {
    const Next again = [&](std::size_t end) {
      // A repetition that matched nothing ends the repeating, as in std::regex.
      if (end == at && done >= item.min) return false;
      return match_repeat(items, index, done + 1, text, end, next);
    };
    if (match_items(item.group, 0, text, at, again)) return true;
  }
  return done >= item.min && after(at);
}

inline bool match_items(const std::vector<Item>& items, std::size_t index, std::string_view text,
                        std::size_t at, const Next& next) {
  if (index == items.size()) return next(at);
  return match_repeat(items, index, 0, text, at, next);
}

// Where the leftmost match of `parsed` in text[from...] starts and ends, if there is one.
struct Span {
  std::size_t start;
  std::size_t end;
};
inline std::optional<Span> find(const Parsed& parsed, std::string_view text, std::size_t from,
                                bool whole) {
  for (std::size_t start = from; start <= text.size(); ++start) {
    if (parsed.anchored && start != 0) break;
    std::size_t end = 0;
    const Next done = [&](std::size_t at) {
      if (whole && at != text.size()) return false;
      end = at;
      return true;
    };
    if (match_items(parsed.items, 0, text, start, done)) return Span{start, end};
    if (whole) break;
  }
  return std::nullopt;
}

inline Parsed parsed_or_failure(std::string_view pattern) {
  Parsed parsed = Parser(pattern).parse();
  EXPECT_EQ(parsed.error, "");
  return parsed;
}

}  // namespace detail

// Whether some part of `text` matches `pattern`.
inline bool search(std::string_view text, std::string_view pattern) {
  const auto parsed = detail::parsed_or_failure(pattern);
  return parsed.error.empty() && detail::find(parsed, text, 0, false).has_value();
}

// Whether the whole of `text` matches `pattern`.
inline bool matches(std::string_view text, std::string_view pattern) {
  const auto parsed = detail::parsed_or_failure(pattern);
  return parsed.error.empty() && detail::find(parsed, text, 0, true).has_value();
}

// `text` with every match of `pattern`, leftmost first and not overlapping, replaced by
// `replacement` (taken as it stands).
inline std::string replace_all(std::string_view text, std::string_view pattern,
                               std::string_view replacement) {
  const auto parsed = detail::parsed_or_failure(pattern);
  if (!parsed.error.empty()) return std::string(text);
  std::string out;
  std::size_t from = 0;
  while (const auto span = detail::find(parsed, text, from, false)) {
    out.append(text.substr(from, span->start - from));
    out.append(replacement);
    if (span->end == span->start) {
      // An empty match: keep the next character and go on after it.
      if (span->start == text.size()) return out;
      out.push_back(text[span->start]);
      from = span->start + 1;
    } else {
      from = span->end;
    }
  }
  out.append(text.substr(from));
  return out;
}

// A pattern for `literal` as it stands: every character that the syntax gives a meaning is
// escaped.
inline std::string escaped(std::string_view literal) {
  std::string out;
  for (const char c : literal) {
    if (std::string_view("\\.[]()?*+{}^$|").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace testkit

