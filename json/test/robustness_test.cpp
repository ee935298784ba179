// Arbitrary bytes: the reader answers every input with a value or a failure whose position lies
// inside the text, and never crashes (these tests matter most under the sanitizer builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "parsed.hpp"
#include "text.hpp"

namespace {

using json::test::printable;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed | 1) {}
  std::uint64_t next() noexcept {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717u;
  }
  std::size_t below(std::size_t n) noexcept { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// The failure's line and column must name a place in the text: a byte of it, or its end.
void expect_sound_answer(std::string_view text) {
  json::test::expect_same_in_place(text);
  const auto result = json::parse(text);
  if (result) {
    EXPECT_FALSE(json::render(*result).empty());
    return;
  }
  const json::ParseError& e = result.error();
  EXPECT_FALSE(json::description(e.code).empty());
  const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  ASSERT_GE(e.line, 1u) << printable(text);
  ASSERT_LE(e.line, lines) << printable(text);
  std::size_t start = 0;
  for (std::uint64_t l = 1; l < e.line; ++l) start = text.find('\n', start) + 1;
  const std::size_t end = std::min(text.find('\n', start), text.size());
  // A line's bytes include its line feed, which may itself be the fault.
  const std::size_t longest = end - start + (end < text.size() ? 1 : 0);
  EXPECT_LE(e.column, longest) << printable(text);
  if (e.column == 0) {
    EXPECT_EQ(end, text.size()) << printable(text);
  }
}

TEST(Robustness, RandomBytes) {
  Random random(1);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random.below(64), '\0');
    for (char& c : text) c = static_cast<char>(random.next());
    expect_sound_answer(text);
  }
}

TEST(Robustness, RandomTextsOfJsonCharacters) {
  constexpr std::string_view alphabet = "[]{}:,\"\\ \n\t\r0123456789-+.eEtrufalsn/bu\x01\xC3\xA9";
  Random random(2);
  for (int round = 0; round < 50000; ++round) {
    std::string text(random.below(48), ' ');
    for (char& c : text) c = alphabet[random.below(alphabet.size())];
    expect_sound_answer(text);
  }
}

TEST(Robustness, MutatedReports) {
  const std::string report =
      "{\"schemaVersion\": 1, \"findings\": [{\"rule\": \"tag-outside-scope\", \"line\": 12, "
      "\"score\": -1.5e-3, \"file\": \"src/a\\u00e9\\ud83d\\ude00.rs\"}], \"agentPrompt\": "
      "\"Tag placement review\\nREQ-A-001\", \"ok\": [true, false, null, 0, 18446744073709551616]}\n";
  Random random(3);
  expect_sound_answer(report);
  for (int round = 0; round < 50000; ++round) {
    std::string text = report;
    for (std::size_t edits = 1 + random.below(4); edits > 0; --edits) {
      const std::size_t at = random.below(text.size() + 1);
      switch (random.below(3)) {
        case 0:
          if (at < text.size()) text.erase(at, 1 + random.below(3));
          break;
        case 1:
          text.insert(at, 1, report[random.below(report.size())]);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(random.next());
          break;
      }
    }
    expect_sound_answer(text);
    expect_sound_answer(std::string_view(text).substr(0, random.below(text.size() + 1)));
  }
}

}  // namespace
